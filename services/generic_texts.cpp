// The general English texts: name, version, help links, update dialog, and the texts of
// the photo windows that this program does not show.
#include "services/builtin_text_table.h"

namespace services {
namespace {

// English rows as key and text pairs, each key given once. Keys are matched exactly, so a language
// file must repeat them letter for letter, including the lower-case tails of the PSPRE_ keys. Rows
// with %s or %d are formats, and their order of values is fixed by the text. For example, PS_COST
// takes three numbers, and PS_DONE takes a number and then a text. Line breaks inside a text are
// written as CR LF, which is also what a language file's backslash-r backslash-n escapes become
// when it is parsed.
constexpr BuiltinText kRows[] = {
    {L"APP_VER", L"1.3"},
    {L"APP_NAME", L"Parcelwick"},
    {L"KESTRELVAN_NEWSLETTER_URL", L"/subscribe.html"},
    {L"APP_LANGUAGE", L"DEFAULT_LOCALE"},
    {L"SUPPORT_URL", L"/support.html"},
    {L"STATIC_LANGUAGE", L"Language"},
    {L"MENU_HELP_SENDLOG", L"Send log to support"},
    {L"UPDATE", L"Update"},
    {L"UPDATE_INFO", L"A new version (%s) of the program is now available. Would you like to update?"},
    {L"DONT_UPDATE", L"Do not check for updates."},
    {L"CHECK_NEW_VER", L"Check new version"},
    {L"NOUPDATES", L"No Updates Found"},
    {L"VENDOR_PRODUCTS", L"%s products"},
    {L"FREE_NEWS", L"Free %s newsletter"},
    {L"KVSUPPORT", L"%s Support"},
    {L"MENU_HELP_FEEDBACK", L"&Send feedback"},
    {L"MSG_COPYRIGHT", L"Copyright (c) Tamblet developers."},
    {L"MSG_COPYRIGHT2", L"All rights reserved."},
    // Photo generation and photo revival windows.
    {L"PS_HEADER", L"AI Photoshoot"},
    {L"PS_LOGIN", L"Sign in"},
    {L"PS_LOGOUT", L"Sign out"},
    {L"PS_PRESET_LABEL", L"Style:"},
    {L"PS_PROMPT_LABEL", L"Description:"},
    {L"PS_COUNT_LABEL", L"Number of photos:"},
    {L"PS_OUT_LABEL", L"Output folder:"},
    {L"PS_BROWSE", L"Browse..."},
    {L"PS_GENERATE", L"Generate"},
    {L"PS_STOP", L"Stop"},
    {L"PS_STOPPING", L"Stopping..."},
    {L"PS_STARTING", L"Starting..."},
    {L"PS_GENERATING", L"Generating %d / %d ..."},
    {L"PS_COST", L"%d photo(s) x %d credit = %d credits"},
    {L"PS_SIGNEDIN", L"Signed in: "},
    {L"PS_CREDITS", L"Credits: %d"},
    {L"PS_CREDITS_DASH", L"Credits: -"},
    {L"PS_NO_IMAGE", L"Please open a photo first."},
    {L"PS_CHOOSE_FOLDER", L"Please choose an existing output folder."},
    {L"PS_SET_COUNT", L"Set how many photos to generate."},
    {L"PS_PREP_FAIL", L"Could not prepare the photo."},
    {L"PS_DONE", L"Generated %d photo(s) in:\r\n%s\r\n\r\nOpen the folder now?"},
    {L"PS_FAIL", L"Could not generate photos: "},
    {L"PSPRE_studio", L"Studio"},
    {L"PSPRE_travel", L"Travel"},
    {L"PSPRE_fashion", L"Fashion"},
    {L"PSPRE_business", L"Business"},
    {L"PSPRE_outdoor", L"Outdoor"},
    {L"PSPRE_bw", L"Black and white"},
    {L"PSPRE_vintage", L"Vintage"},
    {L"PSPRE_cyberpunk", L"Cyberpunk"},
    {L"PSPRE_fantasy", L"Fantasy"},
    {L"PSPRE_wedding", L"Wedding"},
    {L"PSPRE_random", L"Random"},
    {L"RESTORE_ALL", L"Restore all"},
    {L"ANIMATE_TITLE", L"Revive photo"},
    {L"ANIMATE_GO", L"Animate"},
    {L"ANIMATE_PRESET_SUBTLE", L"Subtle"},
    {L"ANIMATE_FAIL", L"Could not create the animation. Check that the photo has a visible face."},
    {L"ANIMATE_DONE_ASK", L"Done. Open the folder with the result?"},
    {L"ANIMATE_PRESET_TALKING", L"Talking"},
    {L"ANIMATE_PRESET_LAUGH", L"Laugh"},
    {L"ANIMATE_PRESET_AGGRIEVED", L"Aggrieved"},
    {L"ANIMATE_PRESET_NOD", L"Nod"},
    {L"ANIMATE_PRESET_GLANCE", L"Glance"},
    {L"ANIMATE_PRESET_TURN", L"Turn"},
    {L"ANIMATE_PRESET_SURPRISE", L"Surprise"},
    {L"ANIMATE_PRESET_BLINK", L"Blink"},
    {L"ANIMATE_PRESET_GRIMACE", L"Grimaces"},
};

}  // namespace

// The array converts to a span without copying. Because the table is a namespace-scope constexpr
// array that lives for the whole run, a caller may keep the returned span as long as it likes.
std::span<const BuiltinText> GenericTextRows() { return kRows; }

}  // namespace services
