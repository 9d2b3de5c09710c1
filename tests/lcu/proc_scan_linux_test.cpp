// The client's command line read from a /proc tree.

#include <gtest/gtest.h>

#include "fakes/fake_client_api.h"
#include "lcu/discovery.h"
#include "lcu/locator.h"

using lcu::Credentials;

TEST(ProcessScan, FindsTheClientByProgramNameInPidOrder) {
  fakes::TempDir proc;
  using namespace std::string_literals;
  proc.write("1/cmdline", "/sbin/init\0"s);
  proc.write("977/cmdline", "C:\\Riot\\LeagueClientUx.exe\0--app-port=2\0--remoting-auth-token=b\0"s);
  proc.write("40/cmdline", "C:\\Riot\\leagueclientux.EXE\0--app-port=1\0--remoting-auth-token=a\0"s);
  proc.write("50/cmdline", "/usr/bin/grep\0LeagueClientUx.exe\0--app-port=9\0"s);
  proc.write("60/cmdline", ""s);  // kernel threads have no command line
  proc.write("self/cmdline", "LeagueClientUx.exe\0--app-port=7\0"s);
  auto found = lcu::find_process_command_line(proc.path(), "LeagueClientUx.exe");
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, "C:\\Riot\\leagueclientux.EXE --app-port=1 --remoting-auth-token=a");
  EXPECT_EQ(lcu::credentials_from_command_line(*found), (Credentials{"1", "a"}));
  EXPECT_FALSE(lcu::find_process_command_line(proc.path(), "RiotClientServices.exe"));
  EXPECT_FALSE(lcu::find_process_command_line(proc.path() / "missing", "LeagueClientUx.exe"));
}
