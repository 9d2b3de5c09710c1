/*
 * Checks that a base::Result built from a value, base::ok() or base::err reports which it holds,
 * for int and for void.
 */
#include "base/result.h"

#include <gtest/gtest.h>

TEST(Result, HoldsValueOrError) {
  base::Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);

  base::Result<int> bad = base::err("读取配置失败: 无此文件");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "读取配置失败: 无此文件");
  EXPECT_EQ(bad.value_or(3), 3);

  base::Result<void> done = base::ok();
  EXPECT_TRUE(done.ok());
  base::Result<void> failed = base::err("保存配置失败: 磁盘已满");
  EXPECT_EQ(failed.error(), "保存配置失败: 磁盘已满");
}
