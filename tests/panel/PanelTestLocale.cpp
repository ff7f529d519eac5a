#include <QByteArray>
#include <QtGlobal>

// The panel's words (relative dates above all) follow the user's language, and its tests read
// them in Korean whatever language the shell that runs them has. This runs before main(), so
// the application object already sees it when it reads the language.
namespace {

const bool koreanUser = [] {
    qunsetenv("LC_ALL");
    qunsetenv("LC_MESSAGES");
    qputenv("LANG", "ko_KR.UTF-8");
    return true;
}();

} // namespace
