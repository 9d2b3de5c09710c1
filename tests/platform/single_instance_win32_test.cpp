#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/process.h"

namespace platform {
namespace {

std::string unique_name(const char* what) {
  return std::string("Local\\VorlinkTest_") + what + "_" + std::to_string(GetCurrentProcessId());
}

std::filesystem::path this_executable() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return buffer;
}

TEST(SingleInstance, SecondClaimOfTheNameReportsARunningCopy) {
  const std::string name = unique_name("twice");
  EXPECT_EQ(claim_single_instance(name), InstanceClaim::First);
  EXPECT_EQ(claim_single_instance(name), InstanceClaim::AlreadyRunning);
  EXPECT_EQ(claim_single_instance(unique_name("other")), InstanceClaim::First);
}

TEST(SingleInstance, TheProgramsOwnNameWorksInTheGlobalNamespace) {
  const std::string name = "Global\\VorlinkTolvyHelper_SingleInstance_v1_test_" + std::to_string(GetCurrentProcessId());
  EXPECT_EQ(claim_single_instance(name), InstanceClaim::First);
  EXPECT_EQ(claim_single_instance(name), InstanceClaim::AlreadyRunning);
}

// Runs in a child process started by the test below, which passes the name.
TEST(SingleInstance, DISABLED_ChildClaim) {
  const char* name = std::getenv("VORLINK_CLAIM_NAME");
  ASSERT_NE(name, nullptr);
  std::exit(static_cast<int>(claim_single_instance(name)) + 10);
}

TEST(SingleInstance, AnotherProcessSeesTheNameTaken) {
  const std::string name = unique_name("process");
  ASSERT_EQ(claim_single_instance(name), InstanceClaim::First);
  SetEnvironmentVariableW(L"VORLINK_CLAIM_NAME", std::wstring(name.begin(), name.end()).c_str());
  auto child = run_hidden(this_executable(), {"--gtest_also_run_disabled_tests",
                                              "--gtest_filter=SingleInstance.DISABLED_ChildClaim"});
  SetEnvironmentVariableW(L"VORLINK_CLAIM_NAME", nullptr);
  ASSERT_TRUE(child.ok()) << child.error();
  EXPECT_EQ(child->exit_code, static_cast<int>(InstanceClaim::AlreadyRunning) + 10) << child->standard_output;
}

// A copy started with other rights (the program asks for administrator rights)
// cannot open the running copy's mutex: that is still a running copy, not a
// reason to start a second one.
TEST(SingleInstance, AMutexThisProcessMayNotOpenMeansARunningCopy) {
  const std::string name = unique_name("guarded");
  SECURITY_DESCRIPTOR descriptor;
  ASSERT_TRUE(InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
  ACL empty_acl;
  ASSERT_TRUE(InitializeAcl(&empty_acl, sizeof empty_acl, ACL_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(&descriptor, TRUE, &empty_acl, FALSE));  // nobody may open it
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  HANDLE guarded = CreateMutexW(&attributes, FALSE, std::wstring(name.begin(), name.end()).c_str());
  ASSERT_NE(guarded, nullptr) << GetLastError();
  HANDLE reopened = OpenMutexW(SYNCHRONIZE, FALSE, std::wstring(name.begin(), name.end()).c_str());
  if (reopened) {
    CloseHandle(reopened);
    CloseHandle(guarded);
    GTEST_SKIP() << "this system does not check the rights of named objects";
  }
  EXPECT_EQ(claim_single_instance(name), InstanceClaim::AlreadyRunning);
  CloseHandle(guarded);
}

}  // namespace
}  // namespace platform
