// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The table directory of an OpenType or TrueType font program, read and
// written whole. Tables are views into the program read.
struct SfntTable
{
    std::uint32_t tag = 0;
    std::string_view data;
};

struct Sfnt
{
    std::uint32_t version = 0; // 0x00010000, 'true' or 'OTTO'
    std::vector<SfntTable> tables;
};

constexpr std::uint32_t SfntTag(const char (&name)[5])
{
    return std::uint32_t(std::uint8_t(name[0])) << 24 | std::uint32_t(std::uint8_t(name[1])) << 16
           | std::uint32_t(std::uint8_t(name[2])) << 8 | std::uint32_t(std::uint8_t(name[3]));
}

// Nothing when the directory is not whole or a table lies outside the
// program. A collection of fonts is not one font program.
std::optional<Sfnt> ReadSfnt(std::string_view program);

// The program with its tables in tag order, each with its checksum, and the
// whole program's checksum in 'head' where there is one.
std::string WriteSfnt(const Sfnt& font);
