/*
 * Turns frames into readable text and back, so that tests can compare them as strings and a
 * failure shows the bytes.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Hex text <-> bytes for golden frames written as "01 08 4D C6 7E".
inline std::vector<uint8_t> FromHex (const std::string& text)
{
    std::vector<uint8_t> bytes;
    int nibbles = 0, value = 0;
    for (char c : text)
    {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        value = value * 16 + v;
        if (++nibbles == 2)
        {
            bytes.push_back ((uint8_t) value);
            nibbles = value = 0;
        }
    }
    // A single digit left at the end is dropped without an error.
    return bytes;
}

inline std::string ToHex (const std::vector<uint8_t>& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        if (i > 0) s += ' ';
        s += digits[bytes[i] >> 4];
        s += digits[bytes[i] & 15];
    }
    return s;
}

// For buffers with a data member; length must not exceed what it holds.
template <typename Buffer>
inline std::string ToHex (const Buffer& buffer, int length)
{
    return ToHex (std::vector<uint8_t> (buffer.data.begin(), buffer.data.begin() + length));
}
