// The dialog template parser: DLGTEMPLATEEX and DLGTEMPLATE with their items, every
// read bounds-checked, so a truncated or corrupt resource is refused rather than
// read past its end. Left out: the menu a template may name (read and ignored).
#include "dialog_template.h"

#include "user32_internal.h"

namespace glintwork {

namespace {

// Reads a template with bounds checks; any read past the end marks it malformed.
class Reader {
 public:
  Reader(const unsigned char *data, size_t size) : data_(data), size_(size) {}
  bool ok() const { return ok_; }
  WORD word() {
    if (!need(2)) return 0;
    WORD v = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    pos_ += 2;
    return v;
  }
  DWORD dword() {
    DWORD lo = word();
    DWORD hi = word();
    return lo | (hi << 16);
  }
  short shortValue() { return static_cast<short>(word()); }
  BYTE byte() {
    if (!need(1)) return 0;
    return data_[pos_++];
  }
  void skip(size_t n) {
    if (need(n)) pos_ += n;
  }
  void alignDword() {
    size_t aligned = (pos_ + 3) & ~static_cast<size_t>(3);
    if (aligned <= size_)
      pos_ = aligned;
    else
      pos_ = size_;
  }
  std::wstring string() {
    std::vector<WORD> units;
    while (ok_) {
      WORD u = word();
      if (!ok_ || u == 0) break;
      units.push_back(u);
    }
    return fromUtf16(units.data(), units.size());
  }
  // A "string or ordinal" field: 0x0000 none, 0xFFFF then an ordinal, else a string.
  void nameOrOrdinal(WORD &ordinal, std::wstring &name) {
    if (!need(2)) return;
    WORD first = static_cast<WORD>(data_[pos_] | (data_[pos_ + 1] << 8));
    if (first == 0x0000) {
      pos_ += 2;
    } else if (first == 0xFFFF) {
      pos_ += 2;
      ordinal = word();
    } else {
      name = string();
    }
  }

 private:
  bool need(size_t n) {
    if (!ok_ || size_ - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  const unsigned char *data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<DialogTemplate> parseDialogTemplate(const unsigned char *data, size_t size) {
  Reader r(data, size);
  DialogTemplate t;
  WORD version = r.word();
  WORD signature = r.word();
  WORD count = 0;
  if (version == 1 && signature == 0xFFFF) {
    t.extended = true;
    r.dword();  // help id
    t.exStyle = r.dword();
    t.style = r.dword();
  } else {
    Reader again(data, size);
    r = again;
    t.style = r.dword();
    t.exStyle = r.dword();
  }
  count = r.word();
  t.x = r.shortValue();
  t.y = r.shortValue();
  t.cx = r.shortValue();
  t.cy = r.shortValue();
  WORD menuOrdinal = 0;
  std::wstring menuName;
  r.nameOrOrdinal(menuOrdinal, menuName);
  r.nameOrOrdinal(t.classOrdinal, t.className);
  t.title = r.string();
  if (t.style & (DS_SETFONT | DS_SHELLFONT)) {
    t.pointSize = r.word();
    if (t.extended) {
      r.word();  // weight
      r.byte();  // italic
      r.byte();  // character set
    }
    t.typeface = r.string();
  }
  if (!r.ok()) return std::nullopt;
  for (WORD i = 0; i < count; ++i) {
    r.alignDword();
    DialogItem item;
    if (t.extended) {
      r.dword();  // help id
      item.exStyle = r.dword();
      item.style = r.dword();
    } else {
      item.style = r.dword();
      item.exStyle = r.dword();
    }
    item.x = r.shortValue();
    item.y = r.shortValue();
    item.cx = r.shortValue();
    item.cy = r.shortValue();
    item.id = t.extended ? r.dword() : r.word();
    r.nameOrOrdinal(item.classOrdinal, item.className);
    WORD textOrdinal = 0;
    r.nameOrOrdinal(textOrdinal, item.text);
    WORD extra = r.word();
    r.skip(extra);
    if (!r.ok()) return std::nullopt;
    if (item.className.empty() && item.classOrdinal == 0) return std::nullopt;
    t.items.push_back(std::move(item));
  }
  return t;
}

// The predefined classes a template names by ordinal.
LPCWSTR ordinalClassName(WORD ordinal) {
  switch (ordinal) {
    case 0x0080: return L"Button";
    case 0x0081: return L"Edit";
    case 0x0082: return L"Static";
    case 0x0083: return L"ListBox";
    case 0x0084: return L"ScrollBar";
    case 0x0085: return L"ComboBox";
    default: return nullptr;
  }
}

}  // namespace glintwork
