#pragma once
// The names that Windows takes for a device wherever they stand last in a path: CON, PRN, AUX,
// NUL, COM1-9 and LPT1-9 (the superscript digits too), in any letter case, with or without an
// extension, and with the blanks and dots that Windows drops from the end of a name. A file
// the program opens under such a name would be that device ("NUL.TXT" writes nowhere, "PRN"
// waits on a printer), so every open on this host refuses it with "Bad file name".

#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace ranklist::platform {

// Whether the one name `name` (no separator in it) is taken for a device.
bool isReservedDeviceName(std::wstring_view name);

// Whether the last name of the host path `path` is a device's.
bool namesDevice(std::wstring_view path);

// Throws "Bad file name" when it is.
void refuseReservedName(const std::wstring& path, Location location);

}  // namespace ranklist::platform
