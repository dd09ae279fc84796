// The main window's caption, made of what it names (the title or the opened file)
// and the shader status; set only when the text changes.
#include "caption.h"

#include "catalogue/usermesh.h"

const wchar_t *const mainWindowTitle = L"[Interactive Demo Application] - Glintwork";

namespace {

const wchar_t *const separator = L" \u2014 ";
// A longer status is cut to 63 characters plus an ellipsis, so the shown status is never over 64.
const size_t longestStatus = 64;

struct Caption {
  std::wstring opened;  // the opened file's caption, once there is one
  // When true, show puts `opened` in place of the title; captionFollowsMesh sets it only while
  // `opened` is non-empty.
  bool namesOpened = false;
  std::wstring status;
};

Caption caption;

void show(HWND window) {
  std::wstring text = caption.namesOpened ? caption.opened : std::wstring(mainWindowTitle);
  if (!caption.status.empty()) {
    text += separator + caption.status;
  }
  wchar_t shown[512] = L"";
  // The caption is set only when it differs from what the window already shows; a text of 512 or
  // more characters never matches the cut-off copy, so it is set every time.
  GetWindowTextW(window, shown, 512);
  if (text != shown) {
    SetWindowTextW(window, text.c_str());
  }
}

std::wstring grouped(int64_t count) {
  std::wstring digits = std::to_wstring(count < 0 ? -count : count);
  // Commas go in from the right, so earlier offsets stay valid: 1234567 gets one at 4, then at 1,
  // giving "1,234,567".
  for (size_t at = digits.size(); at > 3; at -= 3) {
    digits.insert(at - 3, 1, L',');
  }
  return count < 0 ? L"-" + digits : digits;
}

// The program's messages and the compiler's are ASCII; anything else shows as '?'.
std::wstring widen(const std::string &text) {
  std::wstring wide;
  for (unsigned char c : text) {
    wide += c < 0x80 ? static_cast<wchar_t>(c) : L'?';
  }
  return wide;
}

}  // namespace

std::wstring openedMeshCaption(const std::string &path, int64_t vertices, int64_t faces) {
  const size_t slash = path.find_last_of("\\/");
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return widen(name) + separator + grouped(vertices) + L" vertices, " + grouped(faces) + L" faces";
}

std::wstring shaderStatus(const std::string &messages) {
  std::string chosen;
  size_t start = 0;
  while (start < messages.size()) {
    size_t end = messages.find('\n', start);
    if (end == std::string::npos) end = messages.size();
    std::string line = messages.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // The first non-empty line is the fallback; the first line naming "error" replaces it and ends
    // the search.
    if (chosen.empty()) chosen = line;
    if (line.find("error") != std::string::npos) {
      chosen = line;
      break;
    }
    start = end + 1;
  }
  // "hlsl\blinnphong.psh(12,5): ..." names the file alone.
  const size_t place = chosen.find('(');
  // With no '(' the search covers the whole line; otherwise only slashes before it count, so paths
  // inside the message text stay.
  const size_t slash = chosen.find_last_of("\\/", place);
  if (slash != std::string::npos) chosen.erase(0, slash + 1);
  std::wstring status = widen(chosen);
  if (status.size() > longestStatus) {
    status.resize(longestStatus - 1);
    status += L"\u2026";
  }
  return status;
}

void captionFollowsMesh(HWND window, int32_t currentMesh) {
  // The opened slot with nothing opened yet shows the title.
  caption.namesOpened = currentMesh == openedMeshSlot && !caption.opened.empty();
  show(window);
}

void captionMeshOpened(HWND window, const std::wstring &text) {
  caption.opened = text;
  caption.namesOpened = true;
  show(window);
}

void captionShaderStatus(HWND window, const std::wstring &status) {
  caption.status = status;
  show(window);
}
