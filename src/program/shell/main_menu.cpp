#include "program/shell/main_menu.h"

#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/sound.h"
#include "program/board/problem_board.h"
#include "program/drill/diagnostic.h"
#include "program/drill/representation.h"
#include "program/rewards/tunes.h"
#include "program/screens/learner_entry.h"
#include "program/shell/speed_form.h"
#include "program/shell/viewer.h"

using namespace machine;

namespace {

// Control numbers of Brelix, in the order of its description.
enum BrelixControl {
  ComEND = 1,
  comK_SIN = 2,
  ComK_GF = 3,
  ComK_SAI = 4,
  ComSP = 9,
  NONAME = 10,
};

void brelixLoad() {
  setScreenSetting(5, 2);   // the area behind the forms: colour 2,
  setScreenSetting(6, 3);   // foreground 3,
  setScreenSetting(7, 32);  // filled with blanks instead of the shading
  playWelcomeTune();
  startTone();
}

void comK_SINClick() { runActivity(runDiagnosticTest); }
void ComK_GFClick() { runActivity(showWrongAnswers); }
void ComK_SAIClick() { runActivity(representWrongAnswers); }
void NONAMEClick() { runActivity(enterLearnerName); }
void ComSPClick() { showForm(Sp_s); }

void ComENDClick() {
  hideFormsLayer();
  setDisplayMode(1);
  playExitTune();
  // The tune is in the background; let it sound to its end before the
  // program (and with it the beeper) goes.
  const double rest = soundQueueEnd() - nowSeconds();
  if (rest > 0) delayMs(static_cast<int>(rest * 1000.0 + 0.5));
  endProgram();
}

}  // namespace

const FormDescription Brelix{
    "Brelix",
    "Velkora Ver2.0",
    3,
    12,
    17,
    47,
    {
        {"ComEND", ControlKind::CommandButton, 10, 4, 3, 13, 3, "&E) 終了"},
        {"comK_SIN", ControlKind::CommandButton, 1, 4, 3, 18, 0, "&1) 診断テスト"},
        {"ComK_GF", ControlKind::CommandButton, 4, 4, 3, 17, 1, "&2) 誤答ﾌｧｲﾙ"},
        {"ComK_SAI", ControlKind::CommandButton, 7, 4, 3, 18, 2, "&3) 誤答再出題"},
        {"Label3", ControlKind::Label, 6, 26, 1, 12, 4, "選　択"},
        {"Label4", ControlKind::Label, 7, 27, 1, 12, 5, "・ﾏｳｽ"},
        {"Label5", ControlKind::Label, 8, 27, 1, 12, 6, "・矢印ｷｰ"},
        {"Label6", ControlKind::Label, 9, 27, 1, 12, 7, "・[GRPH]+Nｷｰ"},
        {"ComSP", ControlKind::CommandButton, 1, 27, 3, 10, 8, "&S)ｽﾋﾟｰﾄﾞ"},
        // The menu bar's title has neither a place nor a tab index of its own.
        {"NONAME", ControlKind::MenuTitle, 0, 0, 0, 0, -1, "&N/名前,番号"},
    },
    brelixLoad,
    {
        {comK_SIN, comK_SINClick},
        {ComK_GF, ComK_GFClick},
        {ComK_SAI, ComK_SAIClick},
        {NONAME, NONAMEClick},
        {ComSP, ComSPClick},
        {ComEND, ComENDClick},
    },
};

void runActivity(void (*activity)()) {
  hideFormsLayer();
  setDisplayMode(1);
  activity();
  setDisplayMode(82);
  showFormsLayer();
}
