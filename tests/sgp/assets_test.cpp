#include "sgp/assets.h"

#include <gtest/gtest.h>

#include <string>

namespace sgp {
namespace {

TEST(CleanRiotMarkup, Table) {
  struct Case {
    const char* name;
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain text stays", "造成 100 点伤害", "造成 100 点伤害"},
      {"all three line-break tags", "一<br>二<br/>三<br />四", "一\n二\n三\n四"},
      {"line break inside a stats block and a list item",
       "<mainText><stats>+30 攻击力<br>+15% 暴击率</stats><li>被动：攻击特效</li></mainText>",
       "+30 攻击力\n+15% 暴击率\n• 被动：攻击特效"},
      {"leading non-breaking spaces are trimmed", "&nbsp;&nbsp;护盾&nbsp;值", "护盾 值"},
      {"known tokens become words", "{{SpellName}}造成{{Item_Keyword_OnHit}}", "指定造成攻击特效"},
      {"activation and cooldown tokens", "{{ Item_OnActivation }}冲刺{{ Item_Cooldown }}", "主动：冲刺"},
      {"unknown token dropped whole", "获得{{ game_unit_health }}生命值", "获得生命值"},
      {"nested tokens", "a{{ x {{ y }} z }}b", "ab"},
      {"value span and both percent signs dropped", "造成%i:scaleAD%额外伤害", "造成额外伤害"},
      {"tag and token inside a value span", "a%i:<b>{{x}}</b>%b", "ab"},
      {"lone percent followed by other text stays", "暴击率 +15% 攻速", "暴击率 +15% 攻速"},
      {"percent i without colon is kept", "100%in", "100%in"},
      {"lone braces and closing tokens at depth 0 stay", "{a} }} {", "{a} }} {"},
      {"greater-than outside a tag stays", "3 > 2", "3 > 2"},
      {"unclosed tag swallows the rest", "前<font color='x'后面", "前"},
      {"unclosed token swallows the rest", "前{{ 后面", "前"},
      {"greater-than closes a token's tag state only", "a{{b>c}}d", "ad"},
      {"only tags gives the empty text", "<mainText><br></mainText>", ""},
      {"empty", "", ""},
      {"carriage returns and blank lines go", "  一 \r\n\r\n\t二\r\n  \n", "一\n二"},
      {"unicode white space is trimmed", "\u3000全角空格\u3000", "全角空格"},
  };
  for (const Case& c : cases) EXPECT_EQ(clean_riot_markup(c.in), c.out) << c.name;
}

TEST(CleanRiotMarkup, TokenDepthSaturatesInsteadOfWrapping) {
  // 300 openings: a counter that wrapped at 256 would come back to depth 0
  // after 44 closings and let the text behind them through.
  std::string text;
  for (int i = 0; i < 300; ++i) text += "{{";
  for (int i = 0; i < 44; ++i) text += "}}";
  text += "藏起来的";
  EXPECT_EQ(clean_riot_markup(text), "");
}

}  // namespace
}  // namespace sgp
