// SPDX-License-Identifier: GPL-3.0-or-later
#include "Sfnt.h"

#include <algorithm>

namespace {

// Reads four bytes from pos as one big-endian word; the caller must make sure pos + 4 lies within
// data, as ReadSfnt does by bounding the record count first.
std::uint32_t read32(std::string_view data, size_t pos)
{
    return std::uint32_t(std::uint8_t(data[pos])) << 24
           | std::uint32_t(std::uint8_t(data[pos + 1])) << 16
           | std::uint32_t(std::uint8_t(data[pos + 2])) << 8 | std::uint8_t(data[pos + 3]);
}

// Appends the low 16 bits of value, high byte first; anything above bit 15 is dropped.
void put16(std::string& out, unsigned value)
{
    out += char(value >> 8 & 0xff);
    out += char(value & 0xff);
}

void put32(std::string& out, std::uint32_t value)
{
    put16(out, value >> 16);
    put16(out, value & 0xffff);
}

// Overwrites four bytes already in out, high byte first, so out must hold pos + 4 bytes before the
// call.
void set32(std::string& out, size_t pos, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[pos + size_t(i)] = char(value >> (24 - 8 * i) & 0xff);
}

// The sum of the big-endian words of `size` bytes from `pos`, padded
// with zeros to whole words.
std::uint32_t checksum(std::string_view data, size_t pos, size_t size)
{
    std::uint32_t sum = 0;
    // A trailing partial word is filled with zeros: for size 5 there are two words, the second
    // being the fifth byte shifted left by 24. The sum wraps modulo 2^32.
    for (size_t i = 0; i < size; i += 4) {
        std::uint32_t word = 0;
        for (size_t k = 0; k < 4; ++k)
            word = word << 8 | (i + k < size ? std::uint8_t(data[pos + i + k]) : 0u);
        sum += word;
    }
    return sum;
}

} // namespace

std::optional<Sfnt> ReadSfnt(std::string_view program)
{
    if (program.size() < 12)
        return std::nullopt;
    Sfnt font;
    font.version = read32(program, 0);
    if (font.version != 0x00010000 && font.version != SfntTag("true")
        && font.version != SfntTag("OTTO"))
        return std::nullopt;
    const size_t count = size_t(std::uint8_t(program[4])) << 8 | std::uint8_t(program[5]);
    // Divided rather than multiplied so a large count cannot overflow: a 44-byte program has room
    // for (44 - 12) / 16 = 2 records of 16 bytes after the 12-byte header.
    if (count > (program.size() - 12) / 16)
        return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const size_t record = 12 + 16 * i;
        const std::uint32_t tag = read32(program, record);
        const size_t offset = read32(program, record + 8);
        const size_t length = read32(program, record + 12);
        // Written as length > size - offset so that offset + length never overflows.
        if (offset > program.size() || length > program.size() - offset)
            return std::nullopt;
        for (const SfntTable& seen : font.tables) {
            if (seen.tag == tag)
                return std::nullopt; // which of the two a reader takes is its own choice
        }
        // The table keeps a view into program, so program must outlive the returned Sfnt.
        font.tables.push_back({tag, program.substr(offset, length)});
    }
    return font;
}

std::string WriteSfnt(const Sfnt& font)
{
    std::vector<SfntTable> tables = font.tables;
    std::sort(tables.begin(), tables.end(),
              [](const SfntTable& a, const SfntTable& b) { return a.tag < b.tag; });
    // power becomes the largest power of two not above the table count: for 11 tables, power 8 and
    // log 3, so the header gets 128, 3 and 176 - 128 = 48.
    unsigned power = 1;
    unsigned log = 0;
    while (power * 2 <= tables.size()) {
        power *= 2;
        ++log;
    }
    std::string out;
    put32(out, font.version);
    put16(out, unsigned(tables.size()));
    put16(out, power * 16);
    put16(out, log);
    put16(out, unsigned(tables.size()) * 16 - power * 16);
    size_t offset = 12 + 16 * tables.size();
    size_t head = std::string::npos;
    for (const SfntTable& table : tables) {
        put32(out, table.tag);
        put32(out, 0); // its checksum, once the table is in place
        put32(out, std::uint32_t(offset));
        put32(out, std::uint32_t(table.data.size()));
        // Each table starts on a four-byte boundary, while the directory records its unpadded
        // length.
        offset += (table.data.size() + 3) / 4 * 4;
    }
    for (size_t i = 0; i < tables.size(); ++i) {
        const size_t start = out.size();
        out.append(tables[i].data);
        out.resize((out.size() + 3) / 4 * 4, '\0');
        // The field at offset 8 of 'head' is zeroed before that table's checksum is taken, so the
        // table checksum and the whole-program sum both count it as zero.
        if (tables[i].tag == SfntTag("head") && tables[i].data.size() >= 12) {
            head = start;
            set32(out, head + 8, 0);
        }
        set32(out, 12 + 16 * i + 4, checksum(out, start, tables[i].data.size()));
    }
    // Written last, after every table checksum: the whole sum plus this value wraps to the
    // constant, and 'head''s own checksum stays as taken with the field at zero.
    if (head != std::string::npos)
        set32(out, head + 8, 0xB1B0AFBAu - checksum(out, 0, out.size()));
    return out;
}
