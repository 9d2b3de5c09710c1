#include "matcher/text_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/unicode.h"
#include "matcher/database.h"

namespace matcher {
namespace {

AugmentMeta meta(std::string name, std::string tier, std::vector<std::string> aliases = {}, std::string desc = "") {
  return AugmentMeta{std::move(name), std::move(tier), std::move(aliases), std::move(desc)};
}

TEST(NormalizeText, KeepsAlphanumericsAndIdeographsThenLowerCases) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"Ab-C d", "abcd"},
      {"技能 3 急速Ab", "技能3急速ab"},
      {"【疾风骤雨】！", "疾风骤雨"},
      {"★+50% 攻速。", "50攻速"},
      {"\t\r\n\x01", ""},
      {"\xC4\xB0", "i\xCC\x87"},                 // U+0130 lower-cases to two characters
      {"\xCE\x9F\xCE\x94\xCE\xA3", "\xCE\xBF\xCE\xB4\xCF\x82"},  // final sigma
      {"\xE2\x85\xA8\xE2\x91\xA0\xEF\xBC\x95", "\xE2\x85\xB8\xE2\x91\xA0\xEF\xBC\x95"},  // Ⅸ① ５
      {"\xE3\x90\x80", "\xE3\x90\x80"},          // U+3400 is Alphabetic, kept
      {"\xF0\xA0\x80\x80", "\xF0\xA0\x80\x80"},  // U+20000 as well
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_text(c.in), c.out) << c.in;
}

TEST(NormalizeCjkOnly, KeepsOnlyTheUnifiedBlock) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"技能 3 急速Ab", "技能急速"},
      {"一\xE3\x90\x80二\xF0\xA0\x80\x80三", "一二三"},  // extension blocks dropped
      {"\xE4\xB8\x80\xE9\xBF\xBF\xE4\xB7\xBF\xEA\x80\x80", "\xE4\xB8\x80\xE9\xBF\xBF"},  // U+4E00, U+9FFF kept; U+4DFF, U+A000 not
      {"ABC 123 ！", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_cjk_only(c.in), c.out) << c.in;
}

TEST(TitleCandidateScore, WorkedValues) {
  struct Case {
    std::u32string q, c;
    float expected;
  };
  const Case cases[] = {
      {U"abcd", U"abcd", 1.0f},
      {U"abcd", U"bc", 0.9f},
      {U"bc", U"abcd", 0.9f},
      {U"abcd", U"abxy", 0.5f},
      {U"ab", U"aaaa", 0.5125f},
      {U"abcdefghij", U"e", 0.82f},
      {U"疾风又雨", U"疾风骤雨", 0.75f},
      {U"xyz", U"abc", 0.0f},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(title_candidate_score(c.q, c.c), c.expected, 1e-6f) << base::utf8_encode(c.q) << " / "
                                                                    << base::utf8_encode(c.c);
  }
}

// Each weight multiplies a ratio of counts taken first in f32: 0.2 * (m / M)
// and 0.35 * (k / Lc). For these lengths (0.2 * m) / M differs in the last bit.
TEST(TitleCandidateScore, WeightTimesRatioInF32) {
  struct Case {
    std::u32string q, c;
    float expected;
  };
  const Case cases[] = {
      {U"abcdefghijk", U"abcdefgh", 0x1.e412ap-1f},  // containment, m = 8, M = 11
      {U"aab", U"bbxxa", 0x1.ae147cp-3f},            // d = 5, k = 3, Lc = 5
  };
  for (const auto& c : cases) {
    EXPECT_EQ(title_candidate_score(c.q, c.c), c.expected) << base::utf8_encode(c.q) << " / "
                                                           << base::utf8_encode(c.c);
  }
  // The threshold sees the exact value: one step above it rejects the containment match.
  AugmentDatabase db;
  db.augments["1"] = meta("abcdefgh", "gold");
  EXPECT_TRUE(db.match_ocr_text("abcdefghijk", 0x1.e412ap-1f));
  EXPECT_FALSE(db.match_ocr_text("abcdefghijk", 0x1.e412a2p-1f));
}

TEST(MatchOcrText, ShortQueriesYieldNothing) {
  AugmentDatabase db;
  db.augments["1"] = meta("A", "gold");
  db.augments["2"] = meta("技", "gold");
  for (const char* text : {"", "A", "技 !", "★★ ！", "  a  "}) {
    EXPECT_FALSE(db.match_ocr_text(text, -1.0f)) << text;
  }
}

TEST(MatchOcrText, ThresholdIsInclusive) {
  AugmentDatabase db;
  db.augments["7"] = meta("bc", "silver");
  const float score = title_candidate_score(U"abcd", U"bc");
  auto hit = db.match_ocr_text("abcd", score);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*hit, (MatchedAugment{"7", "bc", "silver", score}));
  EXPECT_FALSE(db.match_ocr_text("abcd", std::nextafter(score, 2.0f)));
}

TEST(MatchOcrText, AliasCanWinAndNameIsReturnedAsStored) {
  AugmentDatabase db;
  db.augments["101"] = meta("Ab-C d", "prismatic", {"", "zzzz", "疾风骤雨"});
  db.augments["102"] = meta("疾风暴雨", "gold");
  auto hit = db.match_ocr_text("疾风骤雨", 0.5f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, "101");
  EXPECT_EQ(hit->name, "Ab-C d");
  EXPECT_EQ(hit->tier, "prismatic");
  EXPECT_EQ(hit->score, 1.0f);
}

TEST(MatchOcrText, EqualScoresKeepTheFirstVisited) {
  AugmentDatabase db;
  db.augments["1"] = meta("abcx", "gold");
  db.augments["2"] = meta("abcy", "gold");
  auto hit = db.match_ocr_text("abcz", 0.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, "1");
}

TEST(MatchOcrText, ZeroThresholdAcceptsAnAugmentWithoutCandidates) {
  AugmentDatabase db;
  db.augments["5"] = meta("！！", "silver", {"★"});
  auto hit = db.match_ocr_text("abcd", 0.0f);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, "5");
  EXPECT_EQ(hit->score, 0.0f);
  EXPECT_FALSE(db.match_ocr_text("abcd", 0.01f));
}

// A small lexicon of look-alike titles; OCR mistakes must still land on the
// right one at a realistic threshold.
AugmentDatabase ocr_lexicon() {
  AugmentDatabase db;
  db.augments["1001"] = meta("疾风骤雨", "prismatic");
  db.augments["1002"] = meta("狂风骤雨", "gold");
  db.augments["1003"] = meta("珠光护手", "prismatic");
  db.augments["1004"] = meta("珠光宝气", "silver");
  db.augments["1005"] = meta("坦克引擎", "gold");
  db.augments["1006"] = meta("法力流转", "gold", {"法力涌流"});
  db.augments["1007"] = meta("连锁闪电", "silver");
  db.augments["1008"] = meta("闪电打击", "gold");
  db.augments["1009"] = meta("踢踏舞", "silver");
  db.augments["1010"] = meta("巨人杀手", "prismatic");
  db.augments["1011"] = meta("Eureka", "gold", {"尤里卡"});
  return db;
}

TEST(MatchOcrText, OcrNoisePicksTheRightAugment) {
  const AugmentDatabase db = ocr_lexicon();
  struct Case {
    const char* ocr;
    const char* expected_id;
  };
  const Case cases[] = {
      {"疾风又雨", "1001"},         // wrong character
      {"疾风雨", "1001"},           // dropped character
      {"疾 风 骤 雨", "1001"},      // spaces between glyphs
      {"Il疾风骤雨|", "1001"},      // Latin noise from the card frame
      {"狂风骤丙", "1002"},
      {"珠光護手", "1003"},         // a traditional glyph
      {"珠光宝", "1004"},
      {"「坦克引擎」", "1005"},
      {"法力涌流 3", "1006"},       // alias, trailing digit
      {"连锁闪電", "1007"},
      {"闪电打", "1008"},
      {"踢踏", "1009"},
      {"巨人杀乎", "1010"},
      {"EUREKA!", "1011"},
      {"尤里卡", "1011"},
  };
  for (const auto& c : cases) {
    auto hit = db.match_ocr_text(c.ocr, 0.6f);
    ASSERT_TRUE(hit) << c.ocr;
    EXPECT_EQ(hit->id, c.expected_id) << c.ocr << " matched " << hit->name;
  }
  EXPECT_FALSE(db.match_ocr_text("生命值提升", 0.6f));
}

TEST(CjkBigrams, DistinctPairsInOrder) {
  using B = Bigram;
  EXPECT_TRUE(cjk_bigrams(std::string_view("")).empty());
  EXPECT_TRUE(cjk_bigrams(std::string_view("一")).empty());
  EXPECT_EQ(cjk_bigrams(std::string_view("一二一二一")), (std::vector<B>{{U'一', U'二'}, {U'二', U'一'}}));
  EXPECT_EQ(cjk_bigrams(std::string_view("a1")), (std::vector<B>{{U'a', U'1'}}));  // no filtering here
}

TEST(DescPairScore, WorkedValues) {
  struct Case {
    std::size_t f, q, d;
    std::optional<float> expected;
  };
  const Case cases[] = {
      {3, 4, 4, 0.75f},
      {3, 5, 5, std::nullopt},   // Dice 0.60 under the 0.70 gate
      {4, 10, 10, std::nullopt}, // Dice 0.40 passes 0.32, score 0.40 under 0.45
      {6, 10, 12, 0.5607f},
      {5, 30, 6, std::nullopt},  // Dice 0.2778 under 0.32
      {3, 3, 3, 1.0f},
      {2, 2, 2, std::nullopt},   // fewer than three shared pairs
  };
  for (const auto& c : cases) {
    auto got = desc_pair_score(c.f, c.q, c.d);
    ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.f << " " << c.q << " " << c.d;
    if (got) {
      EXPECT_NEAR(*got, *c.expected, 1e-4f);
    }
  }
}

TEST(DescPairScore, WeightTimesRatioInF32) {
  // 0.72 * dice + 0.28 * (f / min(|Q|, |D|)), in f32.
  struct Case {
    std::size_t f, q, d;
    float expected;
  };
  const Case cases[] = {
      {4, 7, 9, 0x1.0a3d72p-1f},
      {4, 10, 7, 0x1.fecb9cp-2f},
  };
  for (const auto& c : cases) {
    auto got = desc_pair_score(c.f, c.q, c.d);
    ASSERT_TRUE(got) << c.f << " " << c.q << " " << c.d;
    EXPECT_EQ(*got, c.expected) << c.f << " " << c.q << " " << c.d;
  }
}

TEST(DescPairScore, GatesAreInclusive) {
  // Dice 8/25 equals the 0.32 gate exactly; the score 0.72*0.32+0.28*4/4 then passes 0.45.
  auto at_gate = desc_pair_score(4, 4, 21);
  ASSERT_TRUE(at_gate);
  EXPECT_NEAR(*at_gate, 0.72f * 0.32f + 0.28f, 1e-6f);
  // Dice 8/26 is just under the gate.
  EXPECT_FALSE(desc_pair_score(4, 4, 22));
}

TEST(MatchDescText, IgnoresNonIdeographsAndRepeatedPairs) {
  AugmentDatabase db;
  db.augments["1"] = meta("甲", "gold", {}, "造成额外伤害");
  db.augments["2"] = meta("乙", "gold", {}, "回复生命值并获得护盾");
  // Digits, Latin and punctuation are dropped; the ideographs around them pair up.
  auto hit = db.match_desc_text("造成 30 额外(AD)伤害。");
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->id, "1");
  EXPECT_EQ(hit->name, "甲");
  EXPECT_NEAR(hit->score, 1.0f, 1e-6f);
  // A single repeated pair is one distinct pair: too few.
  EXPECT_FALSE(db.match_desc_text("造成造成造成造成"));
  EXPECT_FALSE(db.match_desc_text(""));
}

TEST(MatchDescText, AugmentWithoutDescriptionIsNeverReturned) {
  AugmentDatabase db;
  db.augments["1"] = meta("造成额外伤害", "gold");
  db.augments["2"] = meta("x", "gold", {}, "一二");  // fewer than three pairs
  EXPECT_FALSE(db.match_desc_text("造成额外伤害"));
  EXPECT_FALSE(db.match_desc_text("一二一二"));
}

TEST(MatchDescText, TieBandPrefersTheCloserPairCount) {
  // Query: six pairs. "1": all six shared among 20 pairs (score 0.61231);
  // "2": five shared among 13 pairs (score 0.61228, within 0.0001, closer in size).
  const std::string query = "一二三四五六七";
  const std::string wide = "一二三四五六七甲乙丙丁戊己庚辛壬癸子丑寅卯";
  const std::string close = "一二三四五六辰巳午未申酉戌亥";
  ASSERT_EQ(cjk_bigrams(std::string_view(wide)).size(), 20u);
  ASSERT_EQ(cjk_bigrams(std::string_view(close)).size(), 13u);
  {
    AugmentDatabase db;
    db.augments["1"] = meta("宽", "gold", {}, wide);
    db.augments["2"] = meta("近", "gold", {}, close);
    auto hit = db.match_desc_text(query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, "2");
    EXPECT_NEAR(hit->score, 0.61228f, 1e-5f);
  }
  {
    AugmentDatabase db;  // visited the other way round: the closer one stays
    db.augments["1"] = meta("近", "gold", {}, close);
    db.augments["2"] = meta("宽", "gold", {}, wide);
    auto hit = db.match_desc_text(query);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->id, "1");
  }
}

TEST(MatchDescText, AReadingTwoNamesShareEquallyNamesNeither) {
  // Two descriptions that differ only in their numbers, as templated ones do.
  const std::string shield9 = "每9秒获得一个可吸收42点伤害的护盾。";
  const std::string shield10 = "每10秒获得一个可吸收14点伤害的护盾。";
  const std::string heal = "造成伤害的23%转化为治疗效果。";
  // Query: six pairs; "宽" shares all six among 20 pairs, "近" five among 13
  // (within the tie band, closer in size), "同近" the same thirteen as "近".
  const std::string query = "一二三四五六七";
  const std::string wide = "一二三四五六七甲乙丙丁戊己庚辛壬癸子丑寅卯";
  const std::string close = "一二三四五六辰巳午未申酉戌亥";
  const std::string close_too = "一二三四五六辰巳午未申酉戌亥";
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, AugmentMeta>> augments;
    std::string text;
    std::optional<std::string> id;  // none: no match
  };
  const Case cases[] = {
      {"descriptions apart only in numbers", {{"1", meta("护盾猛击", "gold", {}, shield9)},
                                               {"2", meta("吸血獠牙", "gold", {}, shield10)}},
       shield9, std::nullopt},
      {"the same text under two names, either order", {{"1", meta("乙", "gold", {}, heal)},
                                                        {"2", meta("甲", "gold", {}, heal)}},
       heal, std::nullopt},
      {"a unique best", {{"1", meta("护盾猛击", "gold", {}, shield9)}, {"2", meta("以血还血", "gold", {}, heal)}},
       "每秒获得一个可吸收点伤害的护盾", "1"},
      {"one name in two tiers shares its text", {{"1", meta("护盾猛击", "gold", {}, shield9)},
                                                 {"2", meta("护盾猛击", "prismatic", {}, shield10)},
                                                 {"3", meta("以血还血", "gold", {}, heal)}},
       shield10, "1"},
      {"the closer size decides a tie-band tie", {{"1", meta("宽", "gold", {}, wide)}, {"2", meta("近", "gold", {}, close)}},
       query, "2"},
      {"but not between two as close", {{"1", meta("宽", "gold", {}, wide)}, {"2", meta("近", "gold", {}, close)},
                                        {"3", meta("同近", "gold", {}, close_too)}},
       query, std::nullopt},
      {"a further one of another name does not spoil it", {{"1", meta("近", "gold", {}, close)},
                                                          {"2", meta("宽", "gold", {}, wide)}},
       query, "1"},
  };
  for (const Case& c : cases) {
    AugmentDatabase db;
    for (const auto& [id, m] : c.augments) db.augments[id] = m;
    const auto hit = db.match_desc_text(c.text);
    EXPECT_EQ(hit ? std::optional<std::string>(hit->id) : std::nullopt, c.id) << c.what;
  }
}

TEST(TitleCharacters, EveryCharacterOfTheNamesAndAliasesOnceInCodePointOrder) {
  AugmentDatabase db;
  db.augments["1"] = meta("尤里卡", "prismatic", {"Eureka"}, "获得技能极速");
  db.augments["2"] = meta("面包 与黄油", "gold", {"面包黄油", " "});
  db.augments["3"] = meta("卡", "silver");
  EXPECT_EQ(title_characters(db), "Eaekru与包卡尤油里面黄") << "white space and descriptions left out";
  EXPECT_EQ(title_characters(AugmentDatabase{}), "");
}

}  // namespace
}  // namespace matcher
