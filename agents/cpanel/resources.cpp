// flexorin's resources: its strings, icon, menu and dialog templates.
#include "agents/cpanel/cpanel.h"
#include "agents/cpanel/strings.h"

namespace cpanel {
namespace {

using win::DialogItem;

// The program's icon: a panel of four squares in the model's colours.
struct ProgramIcon {
    BYTE andBits[32 * 32 / 8] = {};
    BYTE xorBits[32 * 32 / 2] = {};
    ProgramIcon() {
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; x += 2) {
                const BYTE c = BYTE((y < 16 ? 9 : 10) + (x < 16 ? 0 : 2));
                xorBits[(y * 32 + x) / 2] = BYTE((c << 4) | c);
            }
    }
};
const ProgramIcon kIcon;

constexpr DWORD kButton = WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kEdit = WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL;
constexpr DWORD kPasswordEdit = kEdit | ES_PASSWORD;
constexpr DWORD kOwnerList = WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_OWNERDRAWFIXED;

const win::ResourceTable kResources = {
    .strings =
        {
            {2000, "Layout Files (*.out)|*.out|All Files (*.*)|*.*|"},
            {2100, "Icon Libraries (*.qil)|*.qil|Icon Files (*.ico)|*.ico|Executable Files (*.exe)|*.exe|Libraries (*.dll)|*.dll|All Files (*.*)|*.*|"},
            {2500, "Select a Control Panel application to run"},
            {2510, "Exit Velmo Control Panel"},
            {2600, "Change the layout of the Velmo Control Panel"},
            {2610, "Create a new layout"},
            {2620, "Open an existing layout"},
            {2630, "Save the active layout"},
            {2640, "Save the active layout to a new layout file"},
            {2650, "Change the properties of the active layout"},
            {2700, "Help on how to use the Velmo Control Panel"},
            {2710, "List the Table of Contents"},
            {2720, "Search the help file on a specific topic"},
            {2730, "Help on how to use Windows Help"},
            {2740, "About the Velmo Control Panel"},
            {2750, "Velmo Control Panel Control Menu"},
            {2810, "Loading "},
            {2900, "Exit Velmo Control Panel"},
            {2910, "Maximize the Velmo Control Panel"},
            {2920, "Make the Velmo Control Panel an icon"},
            {2930, "Move the Velmo Control Panel"},
            {2940, "Restore the Velmo Control Panel from an icon"},
            {2950, "Change the size of the Velmo Control Panel"},
            {2960, "Start the Windows Task Manager"},
            {3010, "Error occurred while attempting to load "},
            {3030, "Open Icon File"},
            {3060, "The password entered in the New Password field does not\nmatch the Confirm Password field.  Please reenter the passwords."},
            {3070, "Passwords Do Not Match"},
            {3080, "The password entered in the Old Password field does not\nmatch the currently active password.  Please try again."},
            {3090, "The password entered to execute this application does not\nmatch the currently active password.  Please try again."},
            {3160, "E&xit"},
            {3230, "Save New Layout"},
            {3240, "The Original Name field in the layout file for this item is\nmissing or invalid.  Loading of this file has failed.\nPlease correct the problem and try reloading the file."},
            {3250, "Unable to Load Layout"},
            {3260, "Open an Existing Layout"},
            {3270, "Currently, there are some items that have been accepted as\nnew items, but have not been saved to a file.  Exit anyway?"},
            {3280, "Layout Not Saved"},
            {3290, "While attempting to load the icon for an application, an\ninvalid icon value was returned.  Please check\nthe icon values and try reloading the file."},
            {3300, "Invalid Icon Loaded"},
            {3310, "While attempting to load the icon for an application, the\nspecified file in the IconFileName field is\nneither a .QIL, .EXE, .DLL, nor .ICO file.  Please\ncorrect the problem and try reloading the file."},
            {3320, "A problem occurred during the loading of file %s.  Please\nreview the file for any potential errors and try reloading it."},
            {3330, "Cannot Load File"},
            {3340, "The existing layout has been modified.  Opening another\nlayout will lose the existing layout changes.  Continue anyway?"},
            {3350, "Velmo Control Panel - (%s)"},
            {3360, "Untitled"},
            {3370, "Velmo Control Panel"},
            {3410, "The file being loaded is not in the correct format.  Please\ncheck to ensure that the file loaded is a Velmo\nControl Panel file."},
            {3420, "File Format Not Correct"},
            {3430, "Velmo Control Panel"},
            {3440, "Version 5.0a"},
            {3450, "Dynamic control panel layouts for the workstations"},
            {3460, "of the network."},
            {3470, "About Velmo Control Panel"},
            {3480, "A variable defined in the Evaluation Expression is not\nvalid.  Please check the Evaluation Expression for the\ncorrect variables."},
            {3490, "A value other than a valid variable name, '+', '|', '(',\nor ')' was found while processing the Evaluation\nExpression.  Please correct the expression."},
            {3500, "No Evaluation Expression was found, but an entry in the\nKRILN.INI file was specified.  Please check the ItemExpr\nsetting in the KRILN.INI file."},
            {3510, "During processing of the Evaluation Expression a parenthesis\nwas expected, but was not found.  Please check the\nEvaluation Expression for matching parenthesis."},
            {3520, "An invalid value was found in the Evaluation Expression.\nPlease check the expression for valid values."},
            {3530, "In the Evaluation Expression, a matching parenthesis is\nmissing.  Please correct the problem."},
            {3540, "The Evaluation Expression is missing a variable.  Please\ncheck the expression for all of the valid variables."},
            {3550, "Expression Error"},
            {3600, "The maximum number of items has been exceeded in the User\nfield.  Please shorten this field in order to have it save correctly."},
            {3610, "The maximum number of items has been exceeded in the Group\nfield.  Please shorten this field in order to have it save correctly."},
            {3620, "The maximum number of items has been exceeded in the Station\nfield.  Please shorten this field in order to have it save correctly."},
            {3630, "The maximum number of items has been exceeded in the Network\nfield.  Please shorten this field in order to have it save correctly."},
            {3640, "The maximum number of items has been exceeded in the Hardware\nfield.  Please shorten this field in order to have it save correctly."},
            {3650, "The maximum number of items has been exceeded in the File\nfield.  Please shorten this field in order to have it save correctly."},
            {3670, "The maximum number of items has been exceeded in the Dir\nfield.  Please shorten this field in order to have it save correctly."},
            {3680, "The maximum number of items has been exceeded in the Context\nfield.  Please shorten this field in order to have it save correctly."},
            {3690, "Item field is too long."},
            {3700, "Dynamic Item Configuration"},
            {kPathTooLong, "The path %s is too long to be kept.\nPlease choose a file with a shorter path."},
            {kPathTooLongCaption, "Path Too Long"},
            {kSaveFailed, "The layout could not be written to %s.\nThe layout file is unchanged; the layout stays unsaved."},
            {kSaveFailedCaption, "Cannot Save Layout"},
            {kTooManyApplets, "The control panel holds 20 items; the further applets of %s are not shown."},
        },
    .icons = {{"#1000", 32, 32, kIcon.andBits, kIcon.xorBits}},
    .menus =
        {
            {"flexorinMenu",
             {
                 {MF_POPUP, 0, "&Settings", {{MF_STRING, 900, "Item1"}}},
                 {MF_POPUP,
                  0,
                  "&Layout",
                  {{MF_STRING, kCmdNew, "&New..."},
                   {MF_STRING, kCmdOpen, "&Open..."},
                   {MF_STRING, kCmdSave, "&Save..."},
                   {MF_STRING, kCmdSaveAs, "Save &As..."},
                   {MF_SEPARATOR, 0, nullptr},
                   {MF_STRING, kCmdProperties, "&Properties..."}}},
                 {MF_POPUP,
                  0,
                  "&Help",
                  {{MF_STRING, kCmdContents, "&Contents"},
                   {MF_STRING, kCmdSearch, "&Search for Help On..."},
                   {MF_STRING, kCmdHelpOnHelp, "&How to Use Help"},
                   {MF_SEPARATOR, 0, nullptr},
                   {MF_STRING, kCmdAbout, "&About Velmo Control Panel..."}}},
             }},
        },
    .dialogs =
        {
            {"Password",
             {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 166, 86, "Set Password", "Helv", 8, nullptr,
              {
                  {"STATIC", "&Old password:", 440, SS_LEFT, 6, 8, 64, 10},
                  {"EDIT", "", 470, kPasswordEdit, 72, 6, 88, 12},
                  {"STATIC", "&New password:", 450, SS_LEFT, 6, 26, 64, 10},
                  {"EDIT", "", 480, kPasswordEdit, 72, 24, 88, 12},
                  {"STATIC", "&Confirm password:", 460, SS_LEFT, 6, 44, 64, 10},
                  {"EDIT", "", 490, kPasswordEdit, 72, 42, 88, 12},
                  {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 6, 64, 46, 14},
                  {"BUTTON", "Cancel", IDCANCEL, kButton, 60, 64, 46, 14},
                  {"BUTTON", "&Help", 500, kButton, 114, 64, 46, 14},
              }}},
            {"GetPassword",
             {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 176, 72, "Password Required", "Helv", 8, nullptr,
              {
                  {"STATIC", "", 510, SS_BLACKFRAME, 6, 3, 164, 32},
                  {"STATIC", "In order to execute this item, you must enter the password associated with the item.", 511,
                   SS_LEFT, 10, 5, 156, 29},
                  {"STATIC", "&Password:", 512, SS_LEFT, 6, 41, 40, 10},
                  {"EDIT", "", 520, kPasswordEdit, 48, 39, 122, 12},
                  {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 40, 55, 46, 14},
                  {"BUTTON", "Cancel", IDCANCEL, kButton, 92, 55, 46, 14},
              }}},
            {"AddControlPanels",
             {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 168, 135, "Add Modules", "MS Sans Serif", 8,
              nullptr,
              {
                  {"BUTTON", "Available modules", 102, BS_GROUPBOX, 4, 2, 110, 130},
                  {"LISTBOX", "", 300, kOwnerList, 10, 14, 98, 112},
                  {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 118, 8, 46, 14},
                  {"BUTTON", "Cancel", IDCANCEL, kButton, 118, 26, 46, 14},
                  {"BUTTON", "Toggle", 530, kButton, 118, 50, 46, 14},
              }}},
            {"ControlProps",
             {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 224, 192, "Control Panel Properties",
              "MS Sans Serif", 8, nullptr,
              {
                  {"BUTTON", "Active Control Panels", 176, BS_GROUPBOX, 4, 2, 160, 140},
                  {"LISTBOX", "", 300, kOwnerList, 10, 14, 148, 122},
                  {"BUTTON", "Add...", 305, kButton, 172, 8, 46, 14},
                  {"BUTTON", "Remove", 550, kButton, 172, 26, 46, 14},
                  {"BUTTON", "Assign...", 540, kButton, 172, 44, 46, 14},
                  {"BUTTON", "&Icon...", 350, kButton, 172, 62, 46, 14},
                  {"BUTTON", "&Password...", 340, kButton, 172, 80, 46, 14},
                  {"STATIC", "&Title:", 210, SS_LEFT, 6, 148, 40, 10},
                  {"EDIT", "", 310, kEdit, 48, 146, 116, 12},
                  {"STATIC", "He&lp line:", 220, SS_LEFT, 6, 166, 40, 10},
                  {"EDIT", "", 320, kEdit, 48, 164, 116, 12},
                  {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 172, 146, 46, 14},
                  {"BUTTON", "Cancel", IDCANCEL, kButton, 172, 164, 46, 14},
              }}},
            {"BrowseIcon",
             {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 0, 0, 284, 164, "Browse Icon", "MS Sans Serif", 8,
              nullptr,
              {
                  {"STATIC", "Icon &library:", 431, SS_LEFT, 6, 8, 50, 10},
                  {"EDIT", "", 430, kEdit, 58, 6, 170, 12},
                  {"STATIC", "&Folders:", 411, SS_LEFT, 6, 24, 60, 10},
                  {"LISTBOX", "", 410, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS, 6, 36, 80,
                   122},
                  {"STATIC", "&Icons:", 421, SS_LEFT, 92, 24, 60, 10},
                  {"LISTBOX", "", 420,
                   WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS | LBS_OWNERDRAWFIXED, 92, 36,
                   136, 122},
                  {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 234, 6, 46, 14},
                  {"BUTTON", "Cancel", IDCANCEL, kButton, 234, 24, 46, 14},
                  {"BUTTON", "&Browse...", 400, kButton, 234, 42, 46, 14},
              }}},
            // The Open dialog of the icon browser: the common file dialog's controls in the program's layout.
            {"#1535",
             {WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT, 36, 24, 268, 134, "Open", "MS Sans Serif", 8,
              nullptr,
              {
                  {"STATIC", "File &Name:", -1, SS_LEFT, 6, 6, 76, 9},
                  {"EDIT", "", edt1, kEdit, 6, 16, 90, 12},
                  {"LISTBOX", "", lst1, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 6, 32, 90, 68},
                  {"STATIC", "&Directories:", -1, SS_LEFT, 110, 6, 92, 9},
                  {"STATIC", "", stc1, SS_LEFT | SS_NOPREFIX, 110, 18, 92, 9},
                  {"LISTBOX", "", lst2, WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT, 110, 32, 92, 68},
                  {"STATIC", "List Files of &Type:", -1, SS_LEFT, 6, 104, 90, 9},
                  {"COMBOBOX", "", cmb1, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 6, 114, 90, 36},
                  {"BUTTON", "&Read Only", chx1, WS_TABSTOP | BS_AUTOCHECKBOX, 110, 114, 50, 12},
                  {"BUTTON", "OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 212, 6, 50, 14},
                  {"BUTTON", "Cancel", IDCANCEL, kButton, 212, 24, 50, 14},
                  {"BUTTON", "&Help", psh15, kButton, 212, 46, 50, 14},
              }}},
        },
};

}  // namespace

const win::ResourceTable& Resources() { return kResources; }

}  // namespace cpanel
