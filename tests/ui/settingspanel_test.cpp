// The settings panel's procedure on the real layer (offscreen), with the program's
// own dialog resource: start state, term selection with truncated positions, the
// colour trackbars each in its own channel, intensity and speed, the axes, and the
// ignored close box.
#include "ui/settingspanel.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include "recording_device.h"
#include "ui/resource.h"

namespace {

using Calls = std::vector<std::string>;

class SettingsPanelTest : public ::testing::Test {
 protected:
  // Registered once for the suite; the owner class only needs default window handling.
  static void SetUpTestSuite() {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"panelTestOwner";
    RegisterClassExW(&windowClass);
  }
  void SetUp() override {
    // The owner is never shown, so the panel works offscreen.
    owner_ = CreateWindowExW(0, L"panelTestOwner", L"owner", WS_CAPTION | WS_SYSMENU, CW_USEDEFAULT,
                             CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
    renderer_.device = &device_;
    // A recording table, so every upload appears in the log as psConstants.SetVector(name,
    // values).
    renderer_.psConstants = &psConstants_;
    const char *names[3] = {"ambientIC", "diffuseIC", "specularIC"};
    for (int t = 0; t < termCount; ++t) {
      // Handles come from the recording table by name, in term order.
      renderer_.hTermIC[t] = psConstants_.GetConstantByName(nullptr, names[t]);
      // Every colour starts at (0, 0, 0, 1), the value createShaders leaves.
      renderer_.termColor[t] = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f);
    }
    createSettingsPanel(renderer_, panel_, owner_);
    ASSERT_NE(panel_.dialog, nullptr);
    // Calls made while the panel was created are not counted by the tests.
    log_.calls.clear();
  }
  void TearDown() override {
    if (owner_ != nullptr) DestroyWindow(owner_);
  }

  int position(int id) { return static_cast<int>(SendDlgItemMessageW(panel_.dialog, id, TBM_GETPOS, 0, 0)); }
  bool checked(int id) { return SendDlgItemMessageW(panel_.dialog, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }
  // Sends the WM_COMMAND a button sends, with the control's id and notification code.
  void command(int id, int code = BN_CLICKED) {
    SendMessageW(panel_.dialog, WM_COMMAND, MAKELONG(id, code),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel_.dialog, id)));
  }
  // Moves a trackbar as the user would see it: the position, then its notification.
  void move(int id, int newPosition) {
    // Setting the position does not notify the dialog, so the scroll message is sent as well.
    SendDlgItemMessageW(panel_.dialog, id, TBM_SETPOS, TRUE, newPosition);
    SendMessageW(panel_.dialog, WM_HSCROLL, MAKELONG(TB_THUMBPOSITION, newPosition),
                 reinterpret_cast<LPARAM>(GetDlgItem(panel_.dialog, id)));
  }

  CallLog log_;
  RecordingDevice device_{&log_};
  RecordingConstantTable psConstants_{&log_, "psConstants", {"ambientIC", "diffuseIC", "specularIC"}};
  Renderer renderer_ = {};
  SettingsPanel panel_ = {};
  HWND owner_ = nullptr;
};

TEST_F(SettingsPanelTest, StartsWithAmbientAndXCheckedAndEveryTrackbarAtItsMinimum) {
  EXPECT_EQ(panel_.selectedTerm, IlluminationTerm::Ambient);
  EXPECT_TRUE(checked(IDC_AMBIENT));
  EXPECT_FALSE(checked(IDC_DIFFUSE));
  EXPECT_TRUE(checked(IDC_AXIS_X));
  // 1 is every trackbar's minimum.
  for (int id : {IDC_RED, IDC_GREEN, IDC_BLUE, IDC_INTENSITY, IDC_SPEED}) EXPECT_EQ(position(id), 1) << id;
  // The dialog holds the panel's address, which its procedure relies on.
  EXPECT_EQ(GetWindowLongPtrW(panel_.dialog, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&panel_));
  EXPECT_FALSE(IsWindowVisible(panel_.dialog)) << "the panel comes back hidden";
}

TEST_F(SettingsPanelTest, SelectingATermLoadsItsValuesTruncatedAndSendsNothing) {
  // Picked to show truncation: 0.53f × 100 gives 52 and 0.251f × 1000 gives 250.
  renderer_.termColor[1] = D3DXVECTOR4(0.53f, 1.0f, 0.0f, 1.0f);
  renderer_.termIntensity[1] = 0.251f;
  command(IDC_DIFFUSE);
  EXPECT_EQ(panel_.selectedTerm, IlluminationTerm::Diffuse);
  EXPECT_EQ(position(IDC_RED), 52) << "0.53f x 100 falls just below 53";
  EXPECT_EQ(position(IDC_GREEN), 100);
  EXPECT_EQ(position(IDC_BLUE), 1) << "a stored 0 shows at the minimum";
  EXPECT_EQ(position(IDC_INTENSITY), 250) << "0.251f x 1000 falls just below 251";
  // Selecting a term only loads the trackbars; the renderer's stored 0 in blue stays 0 even though
  // its trackbar shows 1.
  EXPECT_TRUE(log_.calls.empty()) << "selecting a term changes nothing in the renderer";
  EXPECT_EQ(renderer_.termColor[1].z, 0.0f);
}

TEST_F(SettingsPanelTest, AColourTrackbarWritesAllThreeChannelsOfTheSelectedTerm) {
  command(IDC_SPECULAR);
  // Green at 50 gives 0.5; red and blue are read from their trackbars at 1, giving 0.01 each. At
  // intensity 0, the value sent is 0 0 0 0.
  move(IDC_GREEN, 50);
  EXPECT_EQ(log_.calls, (Calls{"psConstants.SetVector(specularIC, 0 0 0 0)"}));
  EXPECT_EQ(formatFloats(&renderer_.termColor[2].x, 4), "0.00999999978 0.5 0.00999999978 1");
  // Intensity 500 gives 0.5, so the value sent is 0.5 × (0.01, 0.5, 0.01, 1) = 0.005 0.25 0.005
  // 0.5.
  move(IDC_INTENSITY, 500);
  EXPECT_EQ(log_.calls.back(), "psConstants.SetVector(specularIC, 0.00499999989 0.25 0.00499999989 0.5)");
  EXPECT_EQ(renderer_.termIntensity[2], 0.5f);
  EXPECT_EQ(renderer_.termIntensity[0], 0.0f) << "the other terms keep their values";
}

TEST_F(SettingsPanelTest, EachColourTrackbarLandsInItsOwnChannel) {
  struct Case {
    const char *label;
    int id;
    int position;
    const char *colour;
    const char *sent;
  };
  // Moved in turn to distinct positions; each notification sends all three channels.
  const Case cases[] = {
      {"red", IDC_RED, 20, "0.200000003 0.00999999978 0.00999999978 1",
       "psConstants.SetVector(diffuseIC, 0.100000001 0.00499999989 0.00499999989 0.5)"},
      {"green", IDC_GREEN, 50, "0.200000003 0.5 0.00999999978 1",
       "psConstants.SetVector(diffuseIC, 0.100000001 0.25 0.00499999989 0.5)"},
      {"blue", IDC_BLUE, 80, "0.200000003 0.5 0.800000012 1",
       "psConstants.SetVector(diffuseIC, 0.100000001 0.25 0.400000006 0.5)"},
  };
  command(IDC_DIFFUSE);
  // Intensity is set to 0.5 first, so each value sent is half the colour.
  move(IDC_INTENSITY, 500);
  for (const Case &c : cases) {
    log_.calls.clear();
    move(c.id, c.position);
    EXPECT_EQ(formatFloats(&renderer_.termColor[1].x, 4), c.colour) << c.label;
    EXPECT_EQ(log_.calls, (Calls{c.sent})) << c.label;
  }
}

TEST_F(SettingsPanelTest, SpeedAndAxesGoStraightToTheRenderer) {
  // 250 on the trackbar becomes 2.5 in the renderer.
  move(IDC_SPEED, 250);
  EXPECT_EQ(renderer_.lightSpeed, 2.5f);
  command(IDC_AXIS_Z);
  EXPECT_EQ(renderer_.lightAxis, RotationAxis::Z);
  command(IDC_AXIS_Y);
  EXPECT_EQ(renderer_.lightAxis, RotationAxis::Y);
  // Neither speed nor axis uploads anything.
  EXPECT_TRUE(log_.calls.empty());
}

TEST_F(SettingsPanelTest, IgnoresTheCloseBoxAndOtherNotifications) {
  command(IDCANCEL);
  EXPECT_TRUE(IsWindow(panel_.dialog)) << "the close box does nothing";
  // A double click is ignored: only BN_CLICKED selects a term.
  command(IDC_DIFFUSE, BN_DOUBLECLICKED);
  EXPECT_EQ(panel_.selectedTerm, IlluminationTerm::Ambient);
  // Called directly, the procedure still returns FALSE after handling the click.
  EXPECT_EQ(settingsPanelProc(panel_.dialog, WM_COMMAND, MAKELONG(IDC_SPECULAR, BN_CLICKED), 0), FALSE);
  EXPECT_EQ(panel_.selectedTerm, IlluminationTerm::Specular) << "handled, and still FALSE";
}

TEST_F(SettingsPanelTest, DiesWithItsOwner) {
  HWND dialog = panel_.dialog;
  // The panel is owned by owner_, so destroying owner_ destroys the panel too.
  DestroyWindow(owner_);
  EXPECT_FALSE(IsWindow(dialog));
  // Cleared so that TearDown does not destroy the window a second time.
  owner_ = nullptr;
}

}  // namespace
