/*
 * Cursor-based byte access for requests and replies, where BeginRequest, the appended payload and
 * EndRequest must follow in that order because the final length is taken from the cursor.
 */
#include "KNetMessage.h"

void KNetBuffer::AppendByte (uint8_t value) noexcept
{
    if (cursor >= 0 && cursor < kCapacity)
        data[(size_t) cursor] = value;
    ++cursor;
}

uint8_t KNetBuffer::ReadByte() noexcept
{
    uint8_t value = 0;
    if (cursor >= 0 && cursor < length && cursor < kCapacity)
        value = data[(size_t) cursor];
    ++cursor;
    return value;
}

void KNetBuffer::Clear() noexcept
{
    data.fill (0);
    length = 0;
    cursor = 0;
}

void KNetMessage::Clear() noexcept
{
    request.Clear();
    response.Clear();
    requestFramed = false;
}

void KNetMessage::BeginRequest (uint8_t address, uint8_t command) noexcept
{
    Clear();
    request.AppendByte (address);
    request.AppendByte (command);
}

void KNetMessage::EndRequest() noexcept
{
    // Two header bytes and five payload bytes leave the cursor at 7, giving length 10.
    request.length = request.cursor + 3;
}

uint8_t KNetMessage::ResponseStatus() const noexcept
{
    return response.length > 1 ? response.data[1] : 0;
}
