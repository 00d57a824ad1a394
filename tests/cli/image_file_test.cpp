// The --image file: what makes a file an image, and what the header tells of it.

#include "cli/image/image_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "update/image_limit.h"

namespace {

namespace fs = std::filesystem;

class ImageFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("plcburn-image-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& relative, const std::string& bytes) {
    const fs::path path = dir_ / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  fs::path dir_;
};

TEST_F(ImageFileTest, TheHeaderTellsNameSizeAndDigest) {
  const std::string path = Write("RU7_v1.00.00_20220613_01.bin", std::string(64, 'a'));
  std::string error;
  auto image = ImageFile::Open(path, &error);
  ASSERT_TRUE(image) << error;
  const ImageIdentity identity = image->Identity("RU7");
  EXPECT_EQ(Describe(identity),
            "RU7_v1.00.00_20220613_01.bin, 64 bytes, SHA-256 "
            "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb");
  EXPECT_STREQ(image->FileName(), "RU7_v1.00.00_20220613_01.bin");
  ImageBytes bytes;
  ASSERT_TRUE(image->Load(&bytes));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data), bytes.length),
            std::string(64, 'a'));
}

// The model comes from the file's own name, never from a folder on its path.
TEST_F(ImageFileTest, OnlyTheFileNameNamesTheModel) {
  std::string error;
  EXPECT_TRUE(ImageFile::Open(Write("NOPE_dir/TK26_v2.bin", "x"), &error)) << error;
  EXPECT_FALSE(ImageFile::Open(Write("KQ200_dir/firmware.bin", "x"), &error));
  EXPECT_NE(error.find("names no PLC model"), std::string::npos) << error;
}

TEST_F(ImageFileTest, WhatCannotServeAsAnImageIsRefusedWithTheReason) {
  fs::create_directories(dir_ / "KQ200_folder.bin");
  struct Case {
    std::string path;
    const char* reason;
  };
  std::vector<Case> cases = {
      {(dir_ / "KQ200_folder.bin").string(), "is a directory"},
      {(dir_ / "RU7_missing.bin").string(), "cannot be read: No such file or directory"},
      {Write("NOPE_v1.bin", "x"), "names no PLC model"},
      {Write("KQ200.bin", "x"), "names no PLC model"},
      {Write("_KQ200_v1.bin", "x"), "names no PLC model"},
  };
#ifndef _WIN32
  // A pipe would block the open and has no length to check.
  ASSERT_EQ(::mkfifo((dir_ / "RU7_fifo.bin").c_str(), 0600), 0);
  cases.push_back({(dir_ / "RU7_fifo.bin").string(), "is not a regular file"});
  cases.push_back({"/dev/null", "is not a regular file"});
#endif
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ImageFile::Open(c.path, &error)) << c.path;
    EXPECT_EQ(error.rfind("--image " + c.path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
}

TEST_F(ImageFileTest, ANameThatNamesNoModelListsTheModels) {
  std::string error;
  EXPECT_FALSE(ImageFile::Open(Write("KQ999_v1.bin", "x"), &error));
  EXPECT_NE(error.find(" KQ200 "), std::string::npos) << error;
  EXPECT_NE(error.find(" RV8-AIO"), std::string::npos) << error;
}

// The header tells the whole file; the worker gets one byte past the model's
// limit, enough to refuse it with its own message.
TEST_F(ImageFileTest, AnOversizedFileReachesTheWorkerStillTooLarge) {
  const uint32_t limit = ImageLimitFor("RU7").maxLength;
  const std::string path = Write("RU7_big.bin", std::string(limit + 70000, '\x5A'));
  std::string error;
  auto image = ImageFile::Open(path, &error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->Identity("RU7").length, limit + 70000u);
  ImageBytes bytes;
  ASSERT_TRUE(image->Load(&bytes));
  EXPECT_EQ(bytes.length, limit + 1u);
  EXPECT_STREQ(ImageSizeRefusal("RU7", bytes.length).text,
               "The file size EXCEEDS the MAXIMUM size (2 * 1024 * 240)");
}

}  // namespace

namespace {

// A file far past the limit is refused from its size: read no further than the
// limit and never hashed (a 1 GiB file took minutes to hash before its refusal).
TEST_F(ImageFileTest, AHugeFileIsNeitherReadWholeNorHashed) {
  const std::string path = Write("RU7_huge.bin", "");
  fs::resize_file(path, uint64_t{1} << 30);  // sparse: no disk, but 1 GiB to read
  const auto begin = std::chrono::steady_clock::now();
  std::string error;
  auto image = ImageFile::Open(path, &error);
  const auto took = std::chrono::steady_clock::now() - begin;
  ASSERT_TRUE(image) << error;
  EXPECT_LT(took, std::chrono::seconds(2));
  const ImageIdentity identity = image->Identity("RU7");
  EXPECT_EQ(identity.length, uint64_t{1} << 30);
  EXPECT_EQ(identity.sha256, "");
  EXPECT_NE(Describe(identity).find("1073741824 bytes, more than the model takes"),
            std::string::npos)
      << Describe(identity);
  ImageBytes bytes;
  ASSERT_TRUE(image->Load(&bytes));
  EXPECT_EQ(bytes.length, ImageLimitFor("RU7").maxLength + 1u);
}

}  // namespace
