#include "models/ParserGuard.h"

#include <gtest/gtest.h>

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
        "<r v='" + many + "'/>",
        "<r><!--" + many + "--></r>",
        "<r><![CDATA[" + many + "]]></r>",
        "<?pi " + many + "?><r/>",
    };
    for (const auto& c : cases)
        EXPECT_TRUE (ParserGuard::CheckXml (c).wasOk()) << c.substr (0, 40);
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

TEST (ParserGuard, TextsThatAreNotStrictUtf8AreRefused)
{
    // Made from unchecked bytes, as a file reader makes them.
    auto fromBytes = [] (const char* bytes, size_t size) { return juce::String::createStringFromData (bytes, (int) size); };
    const auto broken = fromBytes ("<PERS><?xv\"?>\x8a\nIESL", 19);
    EXPECT_TRUE (ParserGuard::CheckXml (broken).failed());
    EXPECT_TRUE (ParserGuard::CheckJson (fromBytes ("[\"\xc1\x97\"]", 6)).failed());
    EXPECT_TRUE (ParserGuard::CheckJson (juce::String::fromUTF8 ("[\"\xc3\xa4\"]")).wasOk());
}
}
