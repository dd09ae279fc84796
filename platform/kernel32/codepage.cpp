// KERNEL32's code-page conversions on a host whose ANSI code page is UTF-8:
// MultiByteToWideChar and WideCharToMultiByte for CP_ACP and CP_UTF8 (converted
// alike; a WCHAR holds one code point here). The sizes, the counted and
// null-terminated forms and the error codes are Windows'. Left out: every other
// code page, and every flag but MB_ERR_INVALID_CHARS / WC_ERR_INVALID_CHARS
// (ERROR_INVALID_FLAGS).
#include "layer_support.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace glintwork;

namespace {

bool supportedCodePage(UINT codePage, const char *function) {
  if (codePage == CP_ACP || codePage == CP_UTF8) return true;
  diagOnce(Module::Kernel32, function,
           "code page %u is not supported (only CP_ACP and CP_UTF8, both UTF-8 here)", codePage);
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

// Decodes UTF-8; false at the first ill-formed sequence when `strict`, which
// otherwise becomes U+FFFD.
bool decodeUtf8(const unsigned char *bytes, size_t count, bool strict, std::wstring *out) {
  size_t i = 0;
  while (i < count) {
    unsigned c = bytes[i];
    uint32_t cp = 0;
    size_t extra = 0;
    uint32_t least = 0;
    if (c < 0x80) {
      cp = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
      cp = c & 0x1F, extra = 1, least = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      cp = c & 0x0F, extra = 2, least = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      cp = c & 0x07, extra = 3, least = 0x10000;
    } else {
      if (strict) return false;
      out->push_back(0xFFFD);
      ++i;
      continue;
    }
    size_t k = 1;
    for (; k <= extra && i + k < count && (bytes[i + k] & 0xC0) == 0x80; ++k)
      cp = (cp << 6) | (bytes[i + k] & 0x3F);
    if (k <= extra || cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      if (strict) return false;
      out->push_back(0xFFFD);
      i += k;
      continue;
    }
    out->push_back(static_cast<wchar_t>(cp));
    i += k;
  }
  return true;
}

bool encodeUtf8(const wchar_t *wide, size_t count, bool strict, std::string *out) {
  for (size_t i = 0; i < count; ++i) {
    auto c = static_cast<uint32_t>(wide[i]);
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      if (strict) return false;
      c = 0xFFFD;
    }
    out->append(narrow(std::wstring(1, static_cast<wchar_t>(c))));
  }
  return true;
}

}  // namespace

extern "C" {

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int textBytes, LPWSTR wide,
                               int wideCount) {
  GW_TRACE(Module::Kernel32, "MultiByteToWideChar", "code page %u, %d bytes", codePage, textBytes);
  if (!supportedCodePage(codePage, "MultiByteToWideChar")) return 0;
  if ((flags & ~static_cast<DWORD>(MB_ERR_INVALID_CHARS)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  if (text == nullptr || textBytes == 0 || textBytes < -1 || wideCount < 0 ||
      (wide == nullptr && wideCount != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // -1: the text is null-terminated, and the terminator is converted too.
  size_t count = textBytes == -1 ? std::strlen(text) + 1 : static_cast<size_t>(textBytes);
  std::wstring converted;
  if (!decodeUtf8(reinterpret_cast<const unsigned char *>(text), count, (flags & MB_ERR_INVALID_CHARS) != 0,
                  &converted)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (wideCount == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<size_t>(wideCount)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(wide, converted.data(), converted.size() * sizeof(WCHAR));
  return static_cast<int>(converted.size());
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR text,
                               int textBytes, LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  GW_TRACE(Module::Kernel32, "WideCharToMultiByte", "code page %u, %d characters", codePage, wideCount);
  if (!supportedCodePage(codePage, "WideCharToMultiByte")) return 0;
  if ((flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  // UTF-8 represents every character: there is no default character to use, and
  // CP_UTF8 refuses to be given one.
  if (wide == nullptr || wideCount == 0 || wideCount < -1 || textBytes < 0 ||
      (text == nullptr && textBytes != 0) ||
      (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefaultChar != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (usedDefaultChar != nullptr) *usedDefaultChar = FALSE;
  size_t count = wideCount == -1 ? std::wcslen(wide) + 1 : static_cast<size_t>(wideCount);
  std::string converted;
  if (!encodeUtf8(wide, count, (flags & WC_ERR_INVALID_CHARS) != 0, &converted)) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (textBytes == 0) return static_cast<int>(converted.size());
  if (converted.size() > static_cast<size_t>(textBytes)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(text, converted.data(), converted.size());
  return static_cast<int>(converted.size());
}

}  // extern "C"
