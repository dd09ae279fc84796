// Ids of the extra dialog templates in test_dialogs.rc; the settings panel's own
// ids are the program's (ui/resource.h).
#pragma once

#define IDD_SMALL 200
#define IDD_CLASSIC 201
#define IDD_UNKNOWN_CLASS 202
#define IDD_WITH_CANCEL 203

#define IDC_FIRST 10
#define IDC_SECOND 11
#define IDC_LABEL 12
#define IDC_SLIDER 13
