#include "program/shell/speed_form.h"

#include "machine/numbers.h"
#include "program/timing/interval.h"

using namespace machine;

namespace {

// Control numbers of Sp_s, in the order of its description.
enum SpeedFormControl {
  ComDWN = 1,
  ComUP = 2,
  Text1 = 3,
  ComMODORU = 6,
};

constexpr int32_t LowestSpeedOffset = -5;  // an interval of 0 seconds

void showInterval() { setControlText(Sp_s, Text1, numberText(Timing.SpeedOffset + 5) + "秒間隔"_sj); }

// Speed down: a longer pause between two questions, with no upper limit.
void ComDWNClick() {
  Timing.SpeedOffset = Timing.SpeedOffset + 1;
  showInterval();
}

// Speed up: a shorter pause, never below nothing at all.
void ComUPClick() {
  Timing.SpeedOffset = Timing.SpeedOffset - 1;
  if (Timing.SpeedOffset < LowestSpeedOffset) Timing.SpeedOffset = LowestSpeedOffset;
  showInterval();
}

// The form stays loaded, so the text box keeps its text for the next showing.
void ComMODORUClick() { hideForm(Sp_s); }

}  // namespace

const FormDescription Sp_s{
    "Sp_s",
    "出題ｽﾋﾟｰﾄﾞ変更・設定",
    3,
    8,
    21,
    54,
    {
        {"ComDWN", ControlKind::CommandButton, 3, 4, 3, 43, 0, "&1)ｽﾋﾟｰﾄﾞダウン（問題と問題の間をあける）"},
        {"ComUP", ControlKind::CommandButton, 6, 4, 3, 46, 1, "&2)ｽﾋﾟｰﾄﾞアップ（問題と問題の間隔を縮める）"},
        {"Text1", ControlKind::TextBox, 9, 23, 3, 15, 3, "初期値は５秒"},
        {"Label1", ControlKind::Label, 1, 3, 1, 46, 4, "選択　　　・ﾏｳｽ　・[GRPH＋数字ｷｰ　・矢印ｷｰ"},
        {"Label2", ControlKind::Label, 14, 16, 1, 33, 5, "・タイルｽﾋﾟｰﾄﾞの調整はできません"},
        {"ComMODORU", ControlKind::CommandButton, 10, 4, 3, 10, 2, "&3)戻る"},
        {"Label4", ControlKind::Label, 16, 7, 1, 23, 6, "途中でのｽﾋﾟｰﾄﾞ変更は"},
        {"Label5", ControlKind::Label, 17, 15, 1, 35, 7, "f・1ｷｰ　ﾀﾞｳﾝ、f・6ｷｰ　ｱｯﾌﾟ"},
    },
    nullptr,
    {
        {ComDWN, ComDWNClick},
        {ComUP, ComUPClick},
        {ComMODORU, ComMODORUClick},
    },
};
