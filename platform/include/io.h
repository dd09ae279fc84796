/* The C runtime's low-level file functions the program uses, for this host: a
   descriptor for a KERNEL32 file handle, closing a descriptor, and a stream on a
   descriptor. On Windows _open_osfhandle and _close are in <io.h>, _fdopen in
   <stdio.h> and the _O_ flags in <fcntl.h>; here they are together. */
#pragma once

#include <stdint.h>
#include <stdio.h>

#ifndef __cdecl
#define __cdecl
#endif

#define _O_RDONLY 0x0000
#define _O_BINARY 0x8000

#ifdef __cplusplus
extern "C" {
#endif

int __cdecl _open_osfhandle(intptr_t osHandle, int flags);
int __cdecl _close(int fd);
FILE *__cdecl _fdopen(int fd, const char *mode);

#ifdef __cplusplus
}
#endif
