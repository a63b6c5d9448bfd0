// Limits and open modes shared by the storage kit's classes.
//
// The open modes are bit flags: one access mode (the low two bits) or'ed
// with any of the creation flags. B_WRITE_ONLY | B_CREATE_FILE |
// B_ERASE_FILE (0x601) opens a file for writing, creating it when absent
// and emptying it when present.

#pragma once

#include "platform/kernel/SupportDefs.h"
#include "platform/kernel/TypeConstants.h"

// Longest path, file name and attribute name the kit accepts, terminator
// included. They match the host's PATH_MAX and NAME_MAX.
inline constexpr int32 B_PATH_NAME_LENGTH = 4096;
inline constexpr int32 B_FILE_NAME_LENGTH = 256;
inline constexpr int32 B_ATTR_NAME_LENGTH = 256;

enum : uint32 {
    B_READ_ONLY = 0x0000,
    B_WRITE_ONLY = 0x0001,
    B_READ_WRITE = 0x0002,
    B_FAIL_IF_EXISTS = 0x0100,
    B_CREATE_FILE = 0x0200,
    B_ERASE_FILE = 0x0400,
    B_OPEN_AT_END = 0x0800,
};

// The mask that selects the access mode of an open mode.
inline constexpr uint32 B_ACCESS_MODE_MASK = 0x0003;
