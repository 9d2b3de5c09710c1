/*
 * Draws Chinese titles and descriptions as card images and checks what the Tesseract engine reads
 * back from them. Most pictures go through capture::upscale_2x_enhance first and then to
 * recognize, which reads once, or to recognize_until, which offers readings to a callback until
 * one is accepted. The TesseractEngine tests share one engine created for the whole suite, so
 * state left on it would carry from test to test. The tests that limit the title characters or
 * need creation to fail therefore call create_engine themselves.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/unicode.h"
#include "ocr/card_render.h"
#include "ocr/ocr.h"

namespace ocr {
namespace {

// The grey value fills all four bytes of each pixel, the fourth included. A width of 0 gives empty
// data, which the malformed-image checks rely on.
capture::CapturedImage blank(int width, int height, uint8_t grey) {
  capture::CapturedImage image;
  image.width = width;
  image.height = height;
  image.data.assign(static_cast<size_t>(width) * height * 4, grey);
  return image;
}

class TesseractEngine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto created = create_engine();
    ASSERT_TRUE(created.ok()) << created.error();
    // From here the static raw pointer owns the engine, and TearDownTestSuite must delete it.
    engine_ = std::move(created.value()).release();
  }
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
  }
  static OcrEngine* engine_;
};
OcrEngine* TesseractEngine::engine_ = nullptr;

TEST_F(TesseractEngine, RecognisesSimplifiedChinese) {
  EXPECT_EQ(engine_->lang(), "chi_sim");
  const auto card = capture::upscale_2x_enhance(test_cards::render_card("暴击之力", 298, 48));
  const auto text = engine_->recognize(card);
  ASSERT_TRUE(text.ok()) << text.error();
  EXPECT_EQ(text.value(), "暴击之力");
}

// Linux keeps one entry in /proc/self/task for each live thread of the process, so counting the
// entries counts the threads.
size_t thread_count() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST_F(TesseractEngine, RecognisesOnTheCallingThreadAlone) {
  // Tesseract's network would otherwise start a team of OpenMP threads on the
  // first recognition and keep them for the process's life.
  const size_t before = thread_count();
  // Two different titles are read, so threads started by either recognition and still alive would
  // raise the count compared below.
  for (const char* title : {"暴击之力", "致命节奏"}) {
    const auto text = engine_->recognize(capture::upscale_2x_enhance(test_cards::render_card(title, 298, 48)));
    ASSERT_TRUE(text.ok()) << text.error();
  }
  EXPECT_EQ(thread_count(), before);
}

TEST_F(TesseractEngine, ReadsAPlainCaptureAndATwoLineDescription) {
  // The description fallback first reads the capture as it is: light on dark.
  const auto plain = engine_->recognize(test_cards::render_card("致命节奏", 298, 48));
  ASSERT_TRUE(plain.ok()) << plain.error();
  EXPECT_EQ(plain.value(), "致命节奏");

  // Description text is drawn smaller than a title and without the card frame.
  test_cards::CardStyle small;
  small.text_px = 17.0;
  small.frame = false;
  const auto strip = capture::upscale_2x_enhance(
      test_cards::render_card("普攻附带5点魔法伤害，\n并使你的移动速度提高8%。", 298, 189, small));
  const auto text = engine_->recognize(strip);
  ASSERT_TRUE(text.ok()) << text.error();
  // Both lines are read (a single-line layout reads neither); the percent
  // sign is sometimes taken for a digit, which description matching ignores.
  EXPECT_NE(text.value().find("普攻附带5点魔法伤害"), std::string::npos) << text.value();
  // The leading space stands where the drawn text has its line break: lines are joined by one
  // space, not run together.
  EXPECT_NE(text.value().find(" 并使你的移动速度提高"), std::string::npos) << text.value();
}

TEST_F(TesseractEngine, AJudgedTitleIsReadAgainUntilAReadingIsAccepted) {
  const auto card = capture::upscale_2x_enhance(test_cards::render_card("暴击之力", 298, 48));
  std::vector<std::string> offered;
  const auto text_once = engine_->recognize_until(card, [&](std::string_view text) {
    offered.emplace_back(text);
    return true;
  });
  ASSERT_TRUE(text_once.ok()) << text_once.error();
  EXPECT_EQ(text_once.value(), "暴击之力");
  // Accepting the first reading must end the work, so the callback is called exactly once.
  EXPECT_EQ(offered, std::vector<std::string>{"暴击之力"});

  // Turned down every time: read at more than one size, the first reading handed out.
  offered.clear();
  const auto none_accepted = engine_->recognize_until(card, [&](std::string_view text) {
    offered.emplace_back(text);
    return false;
  });
  ASSERT_TRUE(none_accepted.ok()) << none_accepted.error();
  ASSERT_GE(offered.size(), 2u);
  EXPECT_EQ(none_accepted.value(), offered.front());

  // The second reading accepted: it is handed out and no further one is made.
  offered.clear();
  const auto second = engine_->recognize_until(card, [&](std::string_view text) {
    offered.emplace_back(text);
    // The reading is stored before the size is tested, so the first call sees 1 and refuses, and
    // the second sees 2 and accepts.
    return offered.size() == 2;
  });
  ASSERT_TRUE(second.ok()) << second.error();
  ASSERT_EQ(offered.size(), 2u);
  EXPECT_EQ(second.value(), offered[1]);

  // A malformed image is an error before any reading.
  offered.clear();
  EXPECT_FALSE(engine_->recognize_until(blank(0, 10, 255), [&](std::string_view text) {
    offered.emplace_back(text);
    return true;
  }).ok());
  EXPECT_TRUE(offered.empty());
}

TEST_F(TesseractEngine, ImageWithoutTextGivesTheEmptyText) {
  // An empty capture enhanced (the bare white frame), a white and a black
  // field, a dark card without a title, and one crossed by a bright bar.
  capture::CapturedImage bar = blank(595, 95, 20);
  for (int y = 40; y < 42; ++y) {
    // Only the three colour bytes are set to 240, and the fourth keeps 20. Row 40, column 10
    // starts at byte (40 * 595 + 10) * 4 = 95240.
    for (int x = 10; x < 585; ++x) std::fill_n(bar.data.begin() + (static_cast<size_t>(y) * 595 + x) * 4, 3, 240);
  }
  const capture::CapturedImage images[] = {
      capture::upscale_2x_enhance(capture::CapturedImage{}),
      capture::upscale_2x_enhance(blank(1, 1, 0)),
      blank(300, 60, 255),
      blank(300, 60, 0),
      capture::upscale_2x_enhance(test_cards::render_card("", 298, 48)),
      capture::upscale_2x_enhance(bar),
  };
  for (const auto& image : images) {
    const auto text = engine_->recognize(image);
    // Finding no text is a success with an empty result, not an error, so the caller can tell it
    // from a failed recognition.
    ASSERT_TRUE(text.ok()) << text.error() << " (" << image.width << "x" << image.height << ")";
    EXPECT_EQ(text.value(), "") << image.width << "x" << image.height;
  }
}

TEST_F(TesseractEngine, MalformedImageIsAnErrorAndTheEngineStaysUsable) {
  capture::CapturedImage zero_width = blank(0, 10, 255);
  capture::CapturedImage short_data = blank(20, 20, 255);
  // A 20 x 20 picture needs 20 * 20 * 4 = 1600 bytes. With 100 left, the stated size no longer
  // matches the data.
  short_data.data.resize(100);
  for (const auto& image : {zero_width, short_data}) {
    const auto text = engine_->recognize(image);
    ASSERT_FALSE(text.ok());
    EXPECT_NE(text.error().find("失败"), std::string::npos) << text.error();
  }
  // Any non-empty reading will do here: the point is that the two errors above did not leave the
  // engine unable to read.
  const auto after = engine_->recognize(capture::upscale_2x_enhance(test_cards::render_card("寒冰护盾", 298, 48)));
  ASSERT_TRUE(after.ok()) << after.error();
  EXPECT_FALSE(after.value().empty());
}

// Whether every character of the text is one of the allowed ones.
bool holds_only(std::string_view text, std::u32string_view allowed) {
  // The text is decoded to whole code points first, because a Chinese character takes several
  // bytes in UTF-8 and single bytes could not be looked up. An empty text passes.
  for (const char32_t c : base::utf8_decode(text)) {
    if (allowed.find(c) == std::u32string_view::npos) return false;
  }
  return true;
}

// Title characters stay set on an engine between calls, so this test uses its own and leaves the
// suite's shared one alone.
TEST(TesseractTitleCharacters, JudgedReadingsKeepToTheTitleCharactersOtherReadingsDoNot) {
  auto created = create_engine();
  ASSERT_TRUE(created.ok()) << created.error();
  OcrEngine& engine = *created.value();
  const auto card = capture::upscale_2x_enhance(test_cards::render_card("暴击之力", 298, 48));
  test_cards::CardStyle small;
  small.text_px = 17.0;
  small.frame = false;
  const auto strip = capture::upscale_2x_enhance(
      test_cards::render_card("普攻附带5点魔法伤害，\n并使你的移动速度提高8%。", 298, 189, small));
  const auto first = [](std::string_view) { return true; };
  // The set holds 暴 and 击 but neither 之 nor 力, so the card's title cannot be read correctly while
  // the limit is in force.
  const std::u32string titles = U"致命节奏暴击";
  engine.set_title_characters(base::utf8_encode(titles));

  // In turns, so that each reading shows the limit set or lifted for it.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const auto judged = engine.recognize_until(card, first);
    ASSERT_TRUE(judged.ok()) << judged.error();
    EXPECT_TRUE(holds_only(judged.value(), titles)) << judged.value();
    EXPECT_NE(judged.value(), "暴击之力");
    const auto plain = engine.recognize(card);
    ASSERT_TRUE(plain.ok()) << plain.error();
    EXPECT_EQ(plain.value(), "暴击之力");
    const auto description = engine.recognize(strip);
    ASSERT_TRUE(description.ok()) << description.error();
    EXPECT_NE(description.value().find("普攻附带"), std::string::npos) << description.value();
  }

  engine.set_title_characters("");
  // The same card now yields 之 and 力 again, so the earlier limit can be replaced on a living
  // engine.
  const auto unlimited = engine.recognize_until(card, first);
  ASSERT_TRUE(unlimited.ok()) << unlimited.error();
  EXPECT_EQ(unlimited.value(), "暴击之力");
}

TEST(TesseractCreation, MissingLanguageDataIsNamedInTheError) {
  // The process id in the name keeps test runs going on at the same time from sharing, and
  // removing, one directory.
  const auto empty_dir = std::filesystem::temp_directory_path() / ("vorlink-no-tessdata-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty_dir);
  const char* old = std::getenv("TESSDATA_PREFIX");
  // The value is copied because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = old != nullptr ? old : "";
  setenv("TESSDATA_PREFIX", empty_dir.c_str(), 1);
  const auto created = create_engine();
  // The environment is restored before any assertion, since a failing ASSERT returns at once and
  // would leave later tests with the empty directory.
  if (old != nullptr) {
    setenv("TESSDATA_PREFIX", saved.c_str(), 1);
  } else {
    unsetenv("TESSDATA_PREFIX");
  }
  std::filesystem::remove_all(empty_dir);

  ASSERT_FALSE(created.ok());
  // rfind with start position 0 can match only at the beginning, so this checks that the message
  // starts with the text.
  EXPECT_EQ(created.error().rfind("初始化 Tesseract OCR 失败", 0), 0u) << created.error();
  EXPECT_NE(created.error().find("chi_sim.traineddata"), std::string::npos) << created.error();
  EXPECT_NE(created.error().find("tesseract-ocr-chi-sim"), std::string::npos) << created.error();
  EXPECT_NE(created.error().find(empty_dir.string()), std::string::npos) << created.error();
}

}  // namespace
}  // namespace ocr
