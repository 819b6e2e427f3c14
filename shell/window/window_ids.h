// Control ids, command ids and window-message numbers of the main window. The numbers are
// the window's identifiers: texts are set by id, and each worker report is a thread event
// whose id is its message number.
#pragma once

namespace window_ids {

// Main window controls.
constexpr int kAddFiles = 1003;
constexpr int kAddFolder = 1004;
constexpr int kRemoveSelected = 1005;
constexpr int kRemoveAll = 1006;
constexpr int kPictureArea = 1014;
constexpr int kStatusText = 1026;
constexpr int kDestinationLabel = 1035;
constexpr int kDestination = 1036;
constexpr int kOptions = 1037;
constexpr int kBrowse = 1038;
constexpr int kStart = 1040;
constexpr int kProgress = 1071;
constexpr int kUseFolderStructure = 1119;
constexpr int kExportCount = 1120;
constexpr int kList = 1125;
constexpr int kViewThumbnails = 1128;
constexpr int kViewIcons = 1129;
constexpr int kViewSmallIcons = 1130;
constexpr int kViewList = 1131;
constexpr int kViewDetails = 1132;
constexpr int kTab = 1134;
constexpr int kHtmlPreview = 1151;
// Stands in the preview's place while the web engine starts.
constexpr int kPreviewLoading = 3150;

// Export panel: tree and filter row.
constexpr int kFolderTree = 3101;
constexpr int kSearchEdit = 3102;
constexpr int kSearchKind = 3103;
constexpr int kSplitter = 3104;
constexpr int kSearchLabel = 3105;
constexpr int kDatePreset = 3106;
constexpr int kDateFrom = 3107;
constexpr int kDateTo = 3108;
constexpr int kApplyFilter = 3109;

// Export panel: extraction options.
constexpr int kExtAll = 1420;
constexpr int kExtSelected = 1421;
constexpr int kExtPdf = 1422;
constexpr int kExtDoc = 1423;
constexpr int kExtXls = 1424;
constexpr int kExtImg = 1425;
constexpr int kExtZip = 1426;
constexpr int kExtMore = 1427;
constexpr int kLayout = 1428;
constexpr int kNaming = 1429;
constexpr int kInline = 1430;
constexpr int kSkipSmall = 1431;
constexpr int kSkipSmallKb = 1432;
constexpr int kDedup = 1433;
constexpr int kOverwrite = 1434;
constexpr int kCsv = 1435;
constexpr int kModeFolders = 1436;
constexpr int kModeMessages = 1437;
constexpr int kOptionsTitle = 1438;
constexpr int kOnlyWithAttach = 1439;

// Menu commands.
constexpr int kAbout = 16;
constexpr int kExit = 32772;
constexpr int kHelpContents = 32776;
constexpr int kHelpAbout = 32778;
constexpr int kSendFeedback = 32787;
constexpr int kCheckUpdates = 32791;
constexpr int kSendLog = 32995;
constexpr int kNewsletter = 32820;
constexpr int kProducts = 32821;
constexpr int kSupport = 32822;

// The toolkit's menu item id of a command: commands above 0x7FFE, which the toolkit does
// not take as ids, are moved down by 0x4000, below every other id in use.
constexpr int MenuItemId(int command) { return command < 0x7FFF ? command : command - 0x4000; }

// The page timer of the message list.
constexpr int kPageTimer = 32513;

// Window messages (WM_APP is 0x8000, WM_USER 0x400).
constexpr int kWmApp = 0x8000;
constexpr int kWmUser = 0x400;
constexpr int WM_CREATE_HTML_PREVIEW = kWmApp + 0x33;
constexpr int WM_ARCHIVE_OPENED = kWmApp + 0x34;
constexpr int WM_MESSAGE_PAGE = kWmApp + 0x35;
constexpr int WM_MESSAGE_PAGES_DONE = kWmApp + 0x36;
constexpr int WM_MESSAGE_PREVIEW_READY = kWmApp + 0x37;
constexpr int WM_FOLDER_COUNTED = kWmApp + 0x3C;
constexpr int WM_EXPORT_PROGRESS = kWmApp + 0x3D;
constexpr int WM_EXPORT_DONE = kWmApp + 0x3E;
constexpr int WM_CRASH_REPORT_OFFER = kWmApp + 0x42;
constexpr int WM_THUMBNAIL_READY = kWmApp + 0x101;
constexpr int WM_PREVIEW_LOADED = kWmApp + 0x103;
constexpr int WM_PREVIEW_IMAGE = kWmApp + 0x104;
constexpr int WM_ADD_SCANNED_FILE = kWmUser + 0x21;
constexpr int WM_OPEN_PATH = kWmUser + 0x22;
constexpr int WM_UPDATE_AVAILABLE = 55073;

}  // namespace window_ids
