/*
 * Turns the bytes of standard input into player lines and lines into keys. plain_take_bytes fills
 * one PlainLine per call until its new line comes, and tells the caller how many bytes it used so
 * the rest can go to the next line. plain_line_keys then walks a finished line one character at a
 * time, decoding with utf8_character when `utf8` is set, and keeps only characters that
 * key_typing_character_key turns into a key.
 */
#include "plain/input_lines.h"

#include "display/key_typing.h"

#include <cstdint>

namespace {

constexpr uint32_t NO_CHARACTER = 0xFFFFFFFF;

bool continuation(uint8_t byte) {
    return (byte & 0xC0) == 0x80;
}

// The UTF-8 character at `at`, and how many bytes it takes; NO_CHARACTER and one byte for a byte
// that starts no well-formed character (a stray continuation, an overlong form, a surrogate, a
// value beyond Unicode, a sequence cut short).
uint32_t utf8_character(const std::string& text, size_t at, size_t* length) {
    uint8_t lead = uint8_t(text[at]);
    *length = 1;
    if (lead < 0x80) return lead;
    // The lead byte gives the sequence length: 0xE2 gives 3, and 0x80 to 0xBF (a continuation
    // byte) gives 0, which is rejected just below.
    size_t count = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (count == 0 || lead > 0xF4 || at + count > text.size()) return NO_CHARACTER;
    // Keeps the lead's payload bits: for count 3 the mask is 0x0F, so E2 82 AC builds 0x2, then
    // 0x82, then 0x20AC.
    uint32_t character = lead & (0x7F >> count);
    for (size_t i = 1; i < count; ++i) {
        uint8_t byte = uint8_t(text[at + i]);
        if (!continuation(byte)) return NO_CHARACTER;
        character = character << 6 | (byte & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, below the smallest two-byte value 0x80.
    constexpr uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < SMALLEST[count] || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF))
        return NO_CHARACTER;
    *length = count;
    return character;
}

} // namespace

size_t plain_take_bytes(PlainLine& line, const char* bytes, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\n') {
            // The carriage return is removed only once the new line arrives; a line without its
            // new line keeps it.
            if (!line.bytes.empty() && line.bytes.back() == '\r') line.bytes.pop_back();
            line.complete = true;
            return i + 1;
        }
        // Bytes past the cap are still consumed, so the line ends at its real new line.
        if (line.bytes.size() < PLAIN_LINE_BYTES) line.bytes += bytes[i];
    }
    return size;
}

std::vector<WindowKey> plain_line_keys(const std::string& line, bool utf8, size_t limit) {
    std::vector<WindowKey> keys;
    // An undecodable byte leaves `length` at 1, so decoding resumes at the next byte; `limit`
    // counts only the keys kept.
    for (size_t at = 0, length = 1; at < line.size() && keys.size() < limit; at += length) {
        uint32_t character = uint8_t(line[at]);
        length = 1;
        if (utf8)
            character = utf8_character(line, at, &length);
        else if (character >= 0x80)
            character = NO_CHARACTER;
        if (character == NO_CHARACTER) continue;
        WindowKey key = key_typing_character_key(character);
        if (key.kind != WINDOW_KEY_NONE) keys.push_back(key);
    }
    return keys;
}
