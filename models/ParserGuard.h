#pragma once

#include <juce_core/juce_core.h>

// The framework's JSON and XML parsers recurse once per level of nesting and
// take some constructs without bounds (number overflow in JSON, entity
// declarations in XML). Every reader of a file or reply that someone else
// may have written checks the text here before it parses it, so a damaged
// or hostile document is refused with a reason rather than ending the
// program.
namespace ParserGuard
{
    // Deeper than any document this program writes or reads.
    constexpr int kMaxDepth = 64;

    // True for strict UTF-8 without zero bytes: no overlong forms, no
    // surrogates, nothing above U+10FFFF.
    bool IsStrictUtf8 (const uint8_t* bytes, size_t size) noexcept;
    bool IsStrictUtf8 (const juce::String& text) noexcept;

    // Bytes taken as Latin-1, in one pass: for text that is not strict
    // UTF-8. Zero bytes are left out, or shown as U+FFFD with showZeroBytes.
    // Time and memory grow with the size only.
    juce::String FromLatin1 (const uint8_t* bytes, size_t size, bool showZeroBytes = false);

    // Both checks below refuse a text that is not strict UTF-8 first.

    // Refuses lists or objects nested deeper than maxDepth (brackets inside
    // texts, in double or single quotes, do not count) and numbers with more
    // than 18 digits before the point or more than 9 in the exponent.
    juce::Result CheckJson (const juce::String& text, int maxDepth = kMaxDepth);

    // The check, then the framework's parser.
    juce::Result ParseJson (const juce::String& text, juce::var& result, int maxDepth = kMaxDepth);

    // Refuses elements nested deeper than maxDepth, any declaration
    // ("<!DOCTYPE", "<!ENTITY": the framework expands entities without a
    // bound) and processing instructions inside elements (the framework's
    // parser never ends on some). Refuses too what the framework would read
    // only in part, dropping the rest without a word: a tag holding anything
    // but name="value" attributes, an element closed by another name or
    // never closed, anything but blanks after the document element.
    // Comments, CDATA sections and the instructions outside the document
    // element are skipped; quotes inside tags are honoured.
    juce::Result CheckXml (const juce::String& text, int maxDepth = kMaxDepth);

    // The check, then the framework's parser; null with the reason when refused
    // or not well formed.
    std::unique_ptr<juce::XmlElement> ParseXml (const juce::String& text, juce::String& error, int maxDepth = kMaxDepth);
}
