#include <gtest/gtest.h>

#include <thread>

#include "client_fixture.h"
#include "sgp/endpoints.h"

namespace sgp {
namespace {

using testing::ClientFixture;

constexpr const char* kItems = R"([
  {"id": 3031, "name": "无尽之刃", "priceTotal": 3450, "description": "<mainText><stats>+65 攻击力</stats><li>暴击</li></mainText>"},
  {"id": 1001, "name": "", "priceTotal": 300, "description": "<br>+25 移动速度"},
  {"id": 2003, "name": "旧药水", "priceTotal": 50},
  {"id": 2003, "name": "生命药水", "priceTotal": 50.5, "description": 7},
  {"id": 4294967297, "name": "低位为一"},
  {"id": 4294967296, "name": "低位为零"},
  {"id": 12.5, "name": "小数编号"},
  {"id": "3006", "name": "文本编号"},
  {"name": "无编号"},
  "not an object"
])";

constexpr const char* kSpells = R"([
  {"id": 4, "name": "闪现", "cooldown": 300, "description": "向指针方向瞬移。"},
  {"id": 32, "name": "雪球", "cooldown": 80.5, "description": "{{ Item_Cooldown }}掷出雪球"}
])";

constexpr const char* kAugments = R"([
  {"id": 1, "nameTRA": "客户端名", "rarity": "kPrismatic", "summaryDescription": "", "desc": "<b>客户端</b>说明"},
  {"id": 2, "nameTRA": "只有客户端", "rarity": "kGold", "summaryDescription": "概要%i:x%说明"},
  {"id": 3, "nameTRA": "未知稀有度", "rarity": "kLegendary"},
  {"id": 4, "nameTRA": "", "rarity": 5},
  {"id": 6, "nameTRA": "六号", "rarity": "kSilver"}
])";

class AssetTablesTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    // Knowledge-base entries: complete, without tier, name only, empty.
    db.augments["10"] = {"完整", "gold", {}, "完整说明"};
    db.augments["1"] = {"知识库名", "", {}, "知识库说明"};
    db.augments["6"] = {"六号", "", {}, ""};
    db.augments["7"] = {"别名查找", "", {}, ""};
    db.augments["8"] = {"另一个", "silver", {"  别名查找 "}, "按别名找到的说明"};
  }
};

TEST_F(AssetTablesTest, ItemsFromTheClientDocument) {
  replies.set(endpoints::kItemsAsset, kItems);
  struct Case {
    int32_t id;
    GameDetailItem expected;
  };
  const Case cases[] = {
      {3031, {3031, "无尽之刃", 3450, "+65 攻击力\n• 暴击"}},
      // An empty name keeps its price and cleaned description.
      {1001, {1001, "装备 #1001", 300, "+25 移动速度"}},
      // A later entry replaces an earlier one; a fraction is no price, a number no description.
      {2003, {2003, "生命药水", 0, ""}},
      {1, {1, "低位为一", 0, ""}},
      {3006, {3006, "装备 #3006", 0, ""}},
      {12, {12, "装备 #12", 0, ""}},
      {0, {0, "", 0, ""}},
      {-5, {0, "", 0, ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(fetcher->resolve_item_info(*lcu, c.id), c.expected) << c.id;
  EXPECT_EQ(client_requests(endpoints::kItemsAsset), 1u);
}

TEST_F(AssetTablesTest, SlotZeroNeedsNoTableAndNoRequest) {
  replies.set(endpoints::kItemsAsset, kItems);
  EXPECT_EQ(fetcher->resolve_item_info(*lcu, 0), GameDetailItem{});
  EXPECT_EQ(fetcher->resolve_spell_info(*lcu, 0), GameDetailSpell{});
  EXPECT_EQ(client.server().request_count(), 0u);
  EXPECT_FALSE(fetcher->item_table_loaded());
}

TEST_F(AssetTablesTest, AFailedFirstLoadLeavesAnEmptyTableForTheRun) {
  struct Case {
    const char* name;
    int status;
    std::string body;
  };
  const Case cases[] = {
      {"error status", 500, R"({"httpStatus":500})"},
      {"not an array", 200, R"({"items":[]})"},
      {"not JSON", 200, "<html>"},
  };
  for (const Case& c : cases) {
    auto fresh = SgpFetcher::create(fetcher->options());
    client.server().clear_requests();
    replies.set(endpoints::kItemsAsset, c.body, c.status);
    replies.set(endpoints::kSummonerSpellsAsset, c.body, c.status);
    EXPECT_EQ(fresh->resolve_item_info(*lcu, 3031), (GameDetailItem{3031, "装备 #3031", 0, ""})) << c.name;
    // The document is good now, but it is not asked for again.
    replies.set(endpoints::kItemsAsset, kItems);
    EXPECT_EQ(fresh->resolve_item_info(*lcu, 3031), (GameDetailItem{3031, "装备 #3031", 0, ""})) << c.name;
    EXPECT_EQ(fresh->resolve_spell_info(*lcu, 4), (GameDetailSpell{4, "召唤师技能 #4", 0, ""})) << c.name;
    EXPECT_EQ(client_requests(endpoints::kItemsAsset), 1u) << c.name;
    EXPECT_EQ(client_requests(endpoints::kSummonerSpellsAsset), 1u) << c.name;
  }
}

TEST_F(AssetTablesTest, Spells) {
  replies.set(endpoints::kSummonerSpellsAsset, kSpells);
  EXPECT_EQ(fetcher->resolve_spell_info(*lcu, 4), (GameDetailSpell{4, "闪现", 300, "向指针方向瞬移。"}));
  // A fractional cooldown reads as 0; the cooldown token is removed.
  EXPECT_EQ(fetcher->resolve_spell_info(*lcu, 32), (GameDetailSpell{32, "雪球", 0, "掷出雪球"}));
  EXPECT_EQ(fetcher->resolve_spell_info(*lcu, 99), (GameDetailSpell{99, "召唤师技能 #99", 0, ""}));
  EXPECT_EQ(client_requests(endpoints::kSummonerSpellsAsset), 1u);
  EXPECT_EQ(client_requests(endpoints::kItemsAsset), 0u);
}

TEST_F(AssetTablesTest, TwoThreadsAskingTogetherSendOneRequest) {
  replies.set(endpoints::kItemsAsset, kItems);
  replies.hold("/lol-game-data/", std::chrono::milliseconds(300));
  GameDetailItem first, second;
  std::thread a([&] { first = fetcher->resolve_item_info(*lcu, 3031); });
  std::thread b([&] { second = fetcher->resolve_item_info(*lcu, 2003); });
  a.join();
  b.join();
  EXPECT_EQ(first.name, "无尽之刃");
  EXPECT_EQ(second.name, "生命药水");
  EXPECT_EQ(client_requests(endpoints::kItemsAsset), 1u);
  EXPECT_EQ(replies.peak_in_flight(), 1u);
}

TEST_F(AssetTablesTest, AugmentsMergeTheKnowledgeBaseWithTheClientDocument) {
  replies.set(endpoints::kAugmentsAsset, kAugments);
  // Complete in the knowledge base: the client is not asked.
  EXPECT_EQ(fetcher->resolve_augment_info(*lcu, db, 10), (GameDetailAugment{10, "完整", "gold", "完整说明"}));
  EXPECT_EQ(client_requests(endpoints::kAugmentsAsset), 0u);

  struct Case {
    const char* name;
    int32_t id;
    GameDetailAugment expected;
  };
  const Case cases[] = {
      {"knowledge-base texts win, the client gives the tier", 1, {1, "知识库名", "prismatic", "知识库说明"}},
      {"client only, summary cleaned", 2, {2, "只有客户端", "gold", "概要说明"}},
      {"unknown rarity is silver, no description anywhere", 3, {3, "未知稀有度", "silver", ""}},
      {"empty client name and no kb entry", 4, {4, "沃林 #4", "silver", ""}},
      {"unknown to both", 5, {5, "沃林 #5", "silver", ""}},
      {"client silver fills the tier; no description in either", 6, {6, "六号", "silver", ""}},
      {"description found by name through an alias", 7, {7, "别名查找", "silver", "按别名找到的说明"}},
  };
  for (const Case& c : cases) EXPECT_EQ(fetcher->resolve_augment_info(*lcu, db, c.id), c.expected) << c.name;
  EXPECT_EQ(client_requests(endpoints::kAugmentsAsset), 1u);
}

TEST_F(AssetTablesTest, AugmentDescriptionFallsBackToDescAndIsCleaned) {
  db.augments["1"] = {"知识库名", "gold", {}, ""};
  replies.set(endpoints::kAugmentsAsset, kAugments);
  // summaryDescription is empty, so "desc" is used, markup removed.
  EXPECT_EQ(fetcher->resolve_augment_info(*lcu, db, 1), (GameDetailAugment{1, "知识库名", "gold", "客户端说明"}));
}

TEST_F(AssetTablesTest, AugmentsWithoutTheClientDocumentUseTheKnowledgeBaseAlone) {
  replies.set(endpoints::kAugmentsAsset, "oops", 404);
  EXPECT_EQ(fetcher->resolve_augment_info(*lcu, db, 1), (GameDetailAugment{1, "知识库名", "silver", "知识库说明"}));
  EXPECT_EQ(fetcher->resolve_augment_info(*lcu, db, 2), (GameDetailAugment{2, "沃林 #2", "silver", ""}));
  EXPECT_EQ(fetcher->resolve_augment_info(*lcu, db, 7), (GameDetailAugment{7, "别名查找", "silver", "按别名找到的说明"}));
  EXPECT_EQ(client_requests(endpoints::kAugmentsAsset), 1u);
}

}  // namespace
}  // namespace sgp
