// Every number the program's menu, dialogs and commands are known by: the
// menu commands, each dialog's control numbers (a control's objectName is
// its number, so code and tests find it by number) and the results that
// dialogs end with and command dispatch acts on.
#pragma once

namespace orv {

// Menu commands; each menu action's objectName is its number.
namespace cmd {
constexpr int kAbout = 400;
constexpr int kHelpIndex = 403;
constexpr int kHelpUsing = 404;
constexpr int kOpenFolder = 500;
constexpr int kPrint = 600;
constexpr int kExit = 700;
constexpr int kNewFolder = 800;
constexpr int kExtract = 900;
constexpr int kCloseFolder = 1000;
constexpr int kSettings = 2000;
constexpr int kAdd = 3000;
constexpr int kSearch = 4000;
constexpr int kView = 5000;
constexpr int kExportFolder = 6000;  // File, "Export Folder…"
constexpr int kFetchMail = 6100;     // File, "Fetch Mail…"

// The "Listing" menu: "Sort by" one column (kSortBy + the column's place
// in kSortColumns, listing_order.h: ID 6201 ... Subject 6207, Order of
// Addition 6208), the reversed order, and the filter.
constexpr int kSortBy = 6200;
constexpr int kSortDescending = 6210;
constexpr int kFilter = 6220;
constexpr int kTags = 6230;             // "Tags...": the selected documents' tags
constexpr int kShowCatalogues = 6240;   // "Show Catalogue Documents", checked or not
// The File menu's recent folders: 6301 the last one opened ... 6308.
constexpr int kRecentFolder = 6300;
}  // namespace cmd

// The accepting and the cancelling button of every dialog.
constexpr int kIdOk = 9991;
constexpr int kIdCancel = 9992;

// Requests to Extract (its dwParam).
constexpr int kExtractSelected = 0;     // the Extract command: the selected document, dialog shown
constexpr int kExtractAtOnce = 9993;    // a double click: the selected document, default name taken
constexpr int kExtractDocument = 9994;  // a given document (hDOC), dialog shown

// What the Search dialog ends with when a hit is to be extracted or viewed.
constexpr int kSearchExtract = 9995;
constexpr int kSearchView = 9996;

// "ABOUTBOX".
constexpr int kAboutIdName = 401;  // the "ORV.EXE" line
constexpr int kAboutIdVersion = 406;
constexpr int kAboutIdNotes = 401;  // the release-notes button (a push button)

// "OpenBox", the file boxes of Open Folder and Add.
constexpr int kOpenIdTitle = 501;
constexpr int kOpenIdName = 502;
constexpr int kOpenIdDirectory = 503;
constexpr int kOpenIdList = 504;
constexpr int kOpenIdFilesIn = 505;

// "EXTRACT".
constexpr int kExIdText = 902;    // 902..908: ID, name, size, date, To, From, Subject
constexpr int kExIdName = 909;    // the output file name
constexpr int kExIdLaunch = 910;  // "Launch to Application"
constexpr int kExIdDelete = 911;  // "Delete if NOT Modified": never marked, disabled

// "SETTINGS": box N stands for the settings bit 1 << (N - 2001).
constexpr int kSettingsFirstBox = 2001;
constexpr int kSettingsNoBox = 2013;  // a number without a box
constexpr int kSettingsLastBox = 2016;
constexpr int kSettingsDeleteUnmodified = 2014;  // shown, kept by no bit
constexpr int kSettingsClickExtracts = 2015;     // with 2016, a pair of radio buttons
constexpr int kSettingsClickViews = 2016;

// "ADD", the details form of an addition.
constexpr int kAddIdNumber = 3001;  // document ID
constexpr int kAddIdPath = 3002;    // full path of the file
constexpr int kAddIdSize = 3003;    // size in bytes
constexpr int kAddIdDate = 3004;    // 3004..3007: date, To, From, Subject
constexpr int kAddIdTo = 3005;
constexpr int kAddIdFrom = 3006;
constexpr int kAddIdSubject = 3007;
constexpr int kAddIdDelete = 3008;
constexpr int kAddIdExternal = 3009;

// "SEARCH".
constexpr int kSearchIdLabel = 4002;
constexpr int kSearchIdText = 4003;
constexpr int kSearchIdResults = 4004;
constexpr int kSearchIdFind = 4005;
constexpr int kSearchIdSearchIndex = 4006;
constexpr int kSearchIdSearchText = 4007;
constexpr int kSearchIdMatchCase = 4008;
constexpr int kSearchIdLaunch = 4009;
constexpr int kSearchIdDeleteUnmodified = 4010;
constexpr int kSearchIdView = 4011;

// "VIEWBOX".
constexpr int kIdViewPrevious = 4040;
constexpr int kIdViewNext = 4041;
constexpr int kIdViewHeading = 4042;
constexpr int kIdViewLines = 4046;
constexpr int kIdViewNote = 4047;  // "Note...": a note for the folder's catalogue
// What the viewer ends with after "Ok" (Cancel ends with kIdCancel).
constexpr int kViewClosedOk = 0;

// The printing progress window.
constexpr int kPrintingIdPrinter = 5002;
constexpr int kPrintingIdPage = 5003;

// "MountVolume".
constexpr int kMvIdRecord = 5002;     // the external volume record
constexpr int kMvIdLabel = 5003;      // "Mount Volume in Drive"
constexpr int kMvIdDirectory = 5005;  // the mount directory

}  // namespace orv
