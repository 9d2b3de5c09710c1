// The recogniser held only while a game runs: probed once, loaded on the first
// reading or ahead of it, let go on request.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/worker/ocr_on_demand.h"

namespace {

// Counts the engines alive and the ones ever made; can be told to fail.
struct EngineCensus {
  int made = 0;
  int alive = 0;
  int readings = 0;
  int judged = 0;  // readings handed to the caller's judgement
  bool failing = false;
  std::vector<std::string> title_characters;  // every set an engine was given
};

class CountedEngine final : public ocr::OcrEngine {
 public:
  explicit CountedEngine(EngineCensus& census) : census_(census) { ++census_.alive; }
  ~CountedEngine() override { --census_.alive; }
  const std::string& lang() const override { return lang_; }
  base::Result<std::string> recognize(const capture::CapturedImage&) override {
    ++census_.readings;
    return std::string("疾风骤雨");
  }
  // Reads "狂风骤雨" first and, if that is turned down, "疾风骤雨".
  base::Result<std::string> recognize_until(const capture::CapturedImage&,
                                            const std::function<bool(std::string_view)>& accepted) override {
    for (const char* reading : {"狂风骤雨", "疾风骤雨"}) {
      ++census_.readings;
      ++census_.judged;
      if (accepted(reading)) return std::string(reading);
    }
    return std::string("狂风骤雨");
  }
  void set_title_characters(std::string characters) override { census_.title_characters.push_back(characters); }

 private:
  EngineCensus& census_;
  std::string lang_ = "chi_sim";
};

app::OcrFactory factory_for(EngineCensus& census) {
  return [&census]() -> base::Result<std::unique_ptr<ocr::OcrEngine>> {
    if (census.failing) return base::err("未找到 Tesseract 中文语言包");
    ++census.made;
    return std::unique_ptr<ocr::OcrEngine>(std::make_unique<CountedEngine>(census));
  };
}

// A recogniser probed over counted engines.
class OnDemandOcrProbed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto probed = app::OnDemandOcr::probe(factory_for(census));
    ASSERT_TRUE(probed.ok());
    ocr = std::move(probed.value());
  }

  EngineCensus census;
  std::unique_ptr<app::OnDemandOcr> ocr;
};

TEST(OnDemandOcr, TheProbeKeepsTheLanguageAndHoldsNoEngine) {
  EngineCensus census;
  auto ocr = app::OnDemandOcr::probe(factory_for(census));
  ASSERT_TRUE(ocr.ok());
  EXPECT_EQ(census.made, 1);
  EXPECT_EQ(census.alive, 0);
  EXPECT_FALSE(ocr.value()->loaded());
  EXPECT_EQ(ocr.value()->lang(), "chi_sim");
}

TEST(OnDemandOcr, AFailedProbeGivesTheFactorysError) {
  EngineCensus census;
  census.failing = true;
  auto ocr = app::OnDemandOcr::probe(factory_for(census));
  ASSERT_FALSE(ocr.ok());
  EXPECT_EQ(ocr.error(), "未找到 Tesseract 中文语言包");
}

TEST_F(OnDemandOcrProbed, ReadingsLoadOneEngineThatStaysUntilUnloaded) {
  const capture::CapturedImage image{};
  ASSERT_TRUE(ocr->recognize(image).ok());
  ASSERT_TRUE(ocr->recognize(image).ok());
  EXPECT_EQ(census.made, 2);  // the probe's and the one that read
  EXPECT_EQ(census.alive, 1);
  EXPECT_EQ(census.readings, 2);

  ocr->unload();
  EXPECT_EQ(census.alive, 0);
  EXPECT_FALSE(ocr->loaded());
  ocr->unload();  // nothing loaded: nothing to do
  EXPECT_EQ(census.alive, 0);

  EXPECT_EQ(ocr->recognize(image).value(), "疾风骤雨");
  EXPECT_EQ(census.made, 3);
}

TEST_F(OnDemandOcrProbed, AJudgedReadingReachesTheEngineWithTheCallersJudgement) {
  const auto wanted = [](std::string_view text) { return text == "疾风骤雨"; };
  auto text = ocr->recognize_until(capture::CapturedImage{}, wanted);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text.value(), "疾风骤雨");
  EXPECT_EQ(census.judged, 2);
  EXPECT_TRUE(ocr->loaded());

  census.failing = true;
  ocr->unload();
  EXPECT_FALSE(ocr->recognize_until(capture::CapturedImage{}, wanted).ok());
}

TEST_F(OnDemandOcrProbed, LoadingAheadMakesTheFirstReadingUseTheLoadedEngine) {
  ASSERT_TRUE(ocr->load().ok());
  ASSERT_TRUE(ocr->load().ok());
  EXPECT_EQ(census.made, 2);
  EXPECT_TRUE(ocr->loaded());
  ASSERT_TRUE(ocr->recognize(capture::CapturedImage{}).ok());
  EXPECT_EQ(census.made, 2);
}

TEST_F(OnDemandOcrProbed, AnEngineThatCannotBeLoadedIsNotTriedAgainUntilLetGo) {
  census.failing = true;
  auto load = ocr->load();
  ASSERT_FALSE(load.ok());
  EXPECT_EQ(load.error(), "未找到 Tesseract 中文语言包");
  EXPECT_FALSE(ocr->loaded());
  EXPECT_FALSE(ocr->usable());

  // The data may be back, but this game's readings fail at once with the reason.
  census.failing = false;
  for (int i = 0; i < 3; ++i) {
    auto failed = ocr->recognize(capture::CapturedImage{});
    ASSERT_FALSE(failed.ok());
    EXPECT_EQ(failed.error(), "未找到 Tesseract 中文语言包");
    EXPECT_FALSE(ocr->recognize_until(capture::CapturedImage{}, [](std::string_view) { return true; }).ok());
  }
  EXPECT_EQ(census.made, 1) << "only the probe's engine";

  ocr->unload();
  EXPECT_TRUE(ocr->usable());
  EXPECT_TRUE(ocr->recognize(capture::CapturedImage{}).ok());
  EXPECT_TRUE(ocr->loaded());
}

TEST_F(OnDemandOcrProbed, EveryEngineLoadedGetsTheTitleCharacters) {
  ocr->set_title_characters("疾风骤雨");
  EXPECT_TRUE(census.title_characters.empty()) << "nothing loaded yet";
  ASSERT_TRUE(ocr->load().ok());
  EXPECT_EQ(census.title_characters, std::vector<std::string>{"疾风骤雨"});

  ocr->set_title_characters("踢踏舞");  // a data update while loaded
  EXPECT_EQ(census.title_characters.back(), "踢踏舞");

  ocr->unload();
  census.title_characters.clear();
  ASSERT_TRUE(ocr->recognize(capture::CapturedImage{}).ok());  // loaded by a reading
  EXPECT_EQ(census.title_characters, std::vector<std::string>{"踢踏舞"});
}

}  // namespace
