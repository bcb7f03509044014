#include "app/CrashContext.h"

#include "app/SceneLoader.h"
#include "data/GameData.h"
#include "engine/World.h"
#include "gameplay/GameManager.h"
#include "platform/CrashHandler.h"
#include "platform/DataFolder.h"
#include "screens/GameState.h"
#include "screens/StateManager.h"

namespace app {

namespace {

class CrashContextWatch : public engine::Node {
  public:
    CrashContextWatch() : Node("CrashContextWatch") {}
    void onUpdate() override {
        std::string screen = "Loading";
        if (StateManager* sm = StateManager::instance()) {
            const auto& popups = sm->ShowingPopups();
            screen = popups.empty() ? std::string("Game") : popups.back()->name();
        } else if (!SceneLoader::current()) {
            screen = "";
        }
        if (screen != screen_) platform::CrashHandler::setScreen(screen_ = screen);
        // The saved game changes at most once a move; twice a second is soon enough.
        if (frames_++ % 30 == 0) {
            std::string game = GameData::GetGameData();
            if (game != game_) platform::CrashHandler::setGame(game_ = std::move(game));
            if (GameManager* gm = GameManager::TryInstance();
                gm && gm->replay.revision() != replayRevision_) {
                replayRevision_ = gm->replay.revision();
                platform::CrashHandler::setReplay(gm->replay.text(gm->play));
            }
        }
    }

  private:
    std::string screen_, game_;
    unsigned frames_ = 0;
    int replayRevision_ = -1;
};

}  // namespace

void watchForCrashes(engine::World& world) {
    if (!platform::CrashHandler::install(
            platform::DataFolder::path() / platform::CrashHandler::kFolder, ZORBLY_VERSION,
            platform::buildDescription()))
        return;
    world.persistentRoot().add<CrashContextWatch>();
}

}  // namespace app
