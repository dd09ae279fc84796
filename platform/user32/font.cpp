// The dialog font and text drawing of the layer's controls: "MS Shell Dlg" is
// Tahoma on Windows, so dialogs draw with a font of Tahoma's metrics (Wine's own
// Tahoma from fonts-wine) at the template's size, 96 DPI. Its character cell is
// measured as GDI measures a TrueType font (the OS/2 table's Windows ascent and
// descent at the em size), which for 8 pt gives the 6 x 13 px dialog base units of
// Windows. Without Tahoma, DejaVu Sans stands in, drawn at 15/16 of the size so
// its widths come close to Tahoma's, while the cell (and so every dialog
// rectangle) stays that of the template's size. Left out: bold, italic and other
// faces, font linking, kerning beyond what SDL2_ttf does, mnemonic underlines.
#include "user32_internal.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

namespace glintwork {

struct Font {
  TTF_Font *ttf = nullptr;
  int cellAscent = 11;  // GDI's tmAscent: baseline below the cell's top
  int cellHeight = 13;  // GDI's tmHeight: one line of text
  int inkDx = 0;        // where the face's glyphs land against Tahoma's
  int inkDy = 0;        // cell ascent minus the rendered ascent
};

namespace {

const char *const tahomaPaths[] = {
    "/usr/share/wine/fonts/tahoma.ttf",  // Debian's fonts-wine
    "/usr/lib/wine/fonts/tahoma.ttf",
    "/usr/share/fonts/truetype/wine/tahoma.ttf",
    "/usr/share/fonts/wine/tahoma.ttf",
};

const char *const standInPaths[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/local/share/fonts/DejaVuSans.ttf",
};

struct VerticalMetrics {
  int unitsPerEm = 0;
  int winAscent = 0;
  int winDescent = 0;
};

// The Windows ascent and descent (OS/2 table) and the em (head table) of a
// TrueType file; nothing when the file or its tables cannot be read.
std::optional<VerticalMetrics> readVerticalMetrics(const char *path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<unsigned char> d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u16 = [&d](size_t at) -> int { return at + 2 <= d.size() ? (d[at] << 8) | d[at + 1] : -1; };
  auto u32 = [&](size_t at) -> long {
    return u16(at) < 0 || u16(at + 2) < 0 ? -1 : (long(u16(at)) << 16) | u16(at + 2);
  };
  int tables = u16(4);
  if (tables < 0) return std::nullopt;
  VerticalMetrics m;
  for (int i = 0; i < tables; ++i) {
    size_t entry = 12 + 16 * static_cast<size_t>(i);
    if (entry + 16 > d.size()) return std::nullopt;
    std::string tag(reinterpret_cast<const char *>(&d[entry]), 4);
    long offset = u32(entry + 8);
    if (offset < 0) return std::nullopt;
    if (tag == "head") m.unitsPerEm = u16(offset + 18);
    if (tag == "OS/2") {
      m.winAscent = u16(offset + 74);
      m.winDescent = u16(offset + 76);
    }
  }
  if (m.unitsPerEm <= 0 || m.winAscent <= 0 || m.winDescent < 0) return std::nullopt;
  return m;
}

// The em in pixels of a point size at 96 DPI, rounded as MulDiv rounds.
int emPixels(int pointSize) { return (pointSize * 96 + 36) / 72; }

std::map<int, std::unique_ptr<Font>> &fonts() {
  static std::map<int, std::unique_ptr<Font>> all;
  return all;
}

// Opens the first file of `paths` at `pixels` per em and measures its cell at
// `cellPixels` per em; null when none opens.
std::unique_ptr<Font> openFont(const char *const *paths, size_t count, int pixels, int cellPixels) {
  for (size_t i = 0; i < count; ++i) {
    std::optional<VerticalMetrics> m = readVerticalMetrics(paths[i]);
    if (!m) continue;
    TTF_Font *ttf = TTF_OpenFontDPI(paths[i], pixels, 72, 72);
    if (!ttf) continue;
    auto font = std::make_unique<Font>();
    font->ttf = ttf;
    font->cellAscent = static_cast<int>(std::lround(double(m->winAscent) * cellPixels / m->unitsPerEm));
    int descent = static_cast<int>(std::lround(double(m->winDescent) * cellPixels / m->unitsPerEm));
    font->cellHeight = font->cellAscent + descent;
    font->inkDy = font->cellAscent - TTF_FontAscent(ttf);
    return font;
  }
  return nullptr;
}

}  // namespace

Font *dialogFont(int pointSize) {
  if (pointSize <= 0) pointSize = 8;
  auto &all = fonts();
  auto it = all.find(pointSize);
  if (it != all.end()) return it->second.get();
  std::unique_ptr<Font> font;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    diagOnce(Module::User32, "dialogFont", "TTF_Init failed: %s", TTF_GetError());
  } else {
    const int em = emPixels(pointSize);
    font = openFont(tahomaPaths, std::size(tahomaPaths), em, em);
    if (!font) {
      diagOnce(Module::User32, "dialogFont",
               "Tahoma not found (install fonts-wine); dialog text is drawn in DejaVu Sans, a little wider");
      font = openFont(standInPaths, std::size(standInPaths), (em * 15 + 8) / 16, em);
      // DejaVu's glyphs sit a pixel right of Tahoma's (their left bearing).
      if (font) font->inkDx = -1;
    }
    if (!font)
      diagOnce(Module::User32, "dialogFont (no font)",
               "neither Tahoma nor DejaVu Sans found; dialog text is not drawn");
  }
  Font *result = font.get();
  all.emplace(pointSize, std::move(font));
  return result;
}

int fontHeight(Font *font) { return font ? font->cellHeight : 13; }
int fontAscent(Font *font) { return font ? font->cellAscent : 11; }

int textWidth(Font *font, const std::wstring &text) {
  if (!font || text.empty()) return 0;
  int w = 0, h = 0;
  TTF_SizeUTF8(font->ttf, narrow(text).c_str(), &w, &h);
  return w;
}

int drawText(SDL_Surface *s, Font *font, const std::wstring &text, int x, int y, Color color) {
  if (!font || text.empty()) return 0;
  SDL_Surface *glyphs =
      TTF_RenderUTF8_Blended(font->ttf, narrow(text).c_str(), SDL_Color{color.r, color.g, color.b, 255});
  if (!glyphs) return 0;
  // The rendered line has its baseline at the face's ascent; the cell's baseline
  // is at the cell ascent below y.
  SDL_Rect dst{x + font->inkDx, y + font->inkDy, glyphs->w, glyphs->h};
  SDL_BlitSurface(glyphs, nullptr, s, &dst);
  int w = glyphs->w;
  SDL_FreeSurface(glyphs);
  return w;
}

void drawWrappedText(SDL_Surface *s, Font *font, const std::wstring &text, int x, int y, int w, int h,
                     Color color) {
  if (!font) return;
  int lineHeight = fontHeight(font);
  std::wstring line;
  int cy = y;
  size_t i = 0;
  auto flush = [&](const std::wstring &l) {
    if (cy < y + h) drawText(s, font, l, x, cy, color);
    cy += lineHeight;
  };
  while (i <= text.size()) {
    if (i == text.size() || text[i] == L'\n') {
      flush(line);
      line.clear();
      ++i;
      if (i > text.size()) break;
      continue;
    }
    // Next word with the blanks before it; a line breaks where the next word
    // would end past the box's right edge.
    size_t j = i;
    while (j < text.size() && text[j] == L' ') ++j;
    while (j < text.size() && text[j] != L' ' && text[j] != L'\n') ++j;
    std::wstring candidate = line + text.substr(i, j - i);
    if (!line.empty() && textWidth(font, candidate) > w) {
      flush(line);
      size_t k = i;
      while (k < j && text[k] == L' ') ++k;
      line = text.substr(k, j - k);
    } else {
      line = candidate;
    }
    i = j;
  }
}

SIZE dialogBaseUnits(Font *font) {
  if (!font) return SIZE{6, 13};
  int w = textWidth(font, L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
  return SIZE{(w / 26 + 1) / 2, font->cellHeight};
}

}  // namespace glintwork
