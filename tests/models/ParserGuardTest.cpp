#include "models/ParserGuard.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
std::string Repeat (const std::string& s, int n)
{
    std::string r;
    r.reserve (s.size() * (size_t) n);
    for (int i = 0; i < n; ++i)
        r += s;
    return r;
}

std::string NestedXml (int depth)
{
    return Repeat ("<a>", depth) + Repeat ("</a>", depth);
}

TEST (ParserGuard, XmlNestedDeeperThanTheLimitIsRefusedUnparsed)
{
    juce::String error;
    EXPECT_NE (ParserGuard::ParseXml (NestedXml (ParserGuard::kMaxDepth), error), nullptr) << error;
    EXPECT_EQ (ParserGuard::ParseXml (NestedXml (300000), error), nullptr);
    EXPECT_TRUE (error.contains ("deeper")) << error;

    // Siblings are no nesting; nor are empty elements.
    EXPECT_TRUE (ParserGuard::CheckXml ("<r>" + Repeat ("<a></a><b/>", 10000) + "</r>").wasOk());
    EXPECT_TRUE (ParserGuard::CheckXml ("<r>" + Repeat ("<a x='/>'/>", 1000) + "</r>").wasOk());
}

TEST (ParserGuard, XmlTagsInsideQuotesCommentsAndCdataAreNotNesting)
{
    const std::string many = Repeat ("<a>", 1000);
    const std::string cases[] = {
        "<r v=\"" + Repeat ("&lt;a&gt;", 1000) + "\"/>",
        "<r><!--" + many + "--></r>",
        "<r><![CDATA[" + many + "]]></r>",
        "<?pi " + many + "?><r/>",
    };
    for (const auto& c : cases)
        EXPECT_TRUE (ParserGuard::CheckXml (c).wasOk()) << c.substr (0, 40);
}

TEST (ParserGuard, XmlTagsHoldingALessThanSignAreRefused)
{
    EXPECT_TRUE (ParserGuard::CheckXml ("<r v='<a>'/>").failed());
    EXPECT_TRUE (ParserGuard::CheckXml ("<r <a>/>").failed());
    EXPECT_TRUE (ParserGuard::CheckXml ("<r v='&lt;a&gt;'/>").wasOk());
}

TEST (ParserGuard, XmlDeclarationsAreRefused)
{
    // The framework's parser expands entities without a bound, and reads
    // external ones from the disk.
    for (const char* text : { "<!DOCTYPE r [<!ENTITY a \"&a;\">]><r>&a;</r>",
                              "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r>&x;</r>",
                              "<r><!ENTITY a \"x\"></r>" })
        EXPECT_TRUE (ParserGuard::CheckXml (text).failed()) << text;
}

TEST (ParserGuard, JsonNestedDeeperThanTheLimitIsRefusedUnparsed)
{
    juce::var v;
    EXPECT_TRUE (ParserGuard::ParseJson (Repeat ("[", 64) + Repeat ("]", 64), v).wasOk());
    const auto deep = ParserGuard::ParseJson (Repeat ("{\"a\":", 300000) + "1" + Repeat ("}", 300000), v);
    EXPECT_TRUE (deep.failed());
    EXPECT_TRUE (deep.getErrorMessage().contains ("deeper"));
    EXPECT_TRUE (ParserGuard::ParseJson ("{ \"a\": 1234567890123456789012 }", v).failed());
}

TEST (ParserGuard, JsonMinusSignsMustStartANumber)
{
    // The framework's parser would read on past the end of the text.
    juce::var v;
    for (const char* text : { "{\"o\":-", "[-]", "[- x]", "[-.5]" })
        EXPECT_TRUE (ParserGuard::ParseJson (text, v).failed()) << text;
    for (const char* text : { "[-1]", "[- 2]", "[1e-5, 2E-3, -0.5]", "[\"-\"]" })
        EXPECT_TRUE (ParserGuard::ParseJson (text, v).wasOk()) << text;
}

TEST (ParserGuard, ProcessingInstructionsInsideElementsAreRefused)
{
    // The framework's parser steps back over such an instruction for ever
    // when text follows it.
    for (const char* text : { "<a><?x?>b</a>", "<PERS><?xv\"?>\xc2\x8a\nIESL", "<PRS>E<VA)))))<?x\n\n>\n\n)))?>\n\n)))",
                              "<a/><?x?>b" })
        EXPECT_TRUE (ParserGuard::CheckXml (juce::String::fromUTF8 (text)).failed()) << text;
    EXPECT_TRUE (ParserGuard::CheckXml ("<?xml version=\"1.0\"?><?other?>\n<a/>").wasOk()) << "before the root element";
}

// The framework's parser drops what a tag holds beyond quoted attributes,
// takes any closing tag (or none) as the end of the element and stops after
// the first element, each without an error: what it read would be the file.
TEST (ParserGuard, XmlTheFrameworkWouldReadOnlyInPartIsRefused)
{
    for (const char* text : { "<P><V n=\"LogiNID\"v=/><V n=\"LoginID\"val=\"a\"/></I", "<P><V n=a/></P>", "<P><V n/></P>",
                              "<P><V n=\"a/></P>", "<P></Q>", "<P>", "<P><V></P>", "<P/><P/>", "<P/>text", "</P>", "< P/>",
                              "<P><V n=\"x\"" })
        EXPECT_TRUE (ParserGuard::CheckXml (text).failed()) << text;
    for (const char* text : { "<P><V n=\"a\"v='1'/></P>", "<P n = 'x' >t</P >", "<P/> \n<!-- c -->\n", "<a:b c.d-e_f=\"1\"/>",
                              "<P><V n=\"&lt;&amp;\">x<![CDATA[</Q>]]></V></P>" })
        EXPECT_TRUE (ParserGuard::CheckXml (text).wasOk()) << text;
}

TEST (ParserGuard, BytesThatAreNotStrictUtf8AreRefused)
{
    auto strict = [] (const char* bytes) { return ParserGuard::IsStrictUtf8 (reinterpret_cast<const uint8_t*> (bytes), std::strlen (bytes)); };
    EXPECT_TRUE (strict ("plain \xc3\xa4"));
    EXPECT_FALSE (strict ("\x8a"));            // a continuation byte alone
    EXPECT_FALSE (strict ("\xc1\x97"));        // an overlong form
    EXPECT_FALSE (strict ("\xed\xa0\x80"));    // a surrogate
    EXPECT_FALSE (strict ("\xc3"));            // cut short
}
}
