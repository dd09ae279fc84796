// Opening a file the program reads as a stream only when it is a regular file, so
// that nothing waits on a FIFO or reads a device that never ends.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

// The file at `path` open for binary reading; null, with `reason` set to one line,
// when it cannot be opened or is not a regular file ("the file is not a regular
// file: it is a directory"). Nothing blocks: the kind is known before any read.
FILE *openRegularFile(const wchar_t *path, std::string *reason);
