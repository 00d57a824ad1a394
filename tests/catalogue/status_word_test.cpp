/*
 * FlashStatusWord must give a word only for the three phases, 0 to 2, and null for any other
 * status, whether negative or past the end.
 */
#include "catalogue/status_word.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FlashStatusWord, NamesTheThreePhasesAndNothingElse) {
  struct Case {
    int32_t status;
    const char* word;  // null: no word
  };
  const Case cases[] = {
      {0, "Idle"},   {1, "Erasing"}, {2, "Programming"},
      {-1, nullptr}, {3, nullptr},   {INT32_MIN, nullptr},
  };
  for (const Case& c : cases) {
    const char* word = FlashStatusWord(c.status);
    if (c.word == nullptr) {
      EXPECT_EQ(word, nullptr) << c.status;
    } else {
      // ASSERT stops this case here, because building a std::string from a null word would be
      // undefined.
      ASSERT_NE(word, nullptr) << c.status;
      EXPECT_EQ(std::string(word), c.word) << c.status;
    }
  }
}

}  // namespace
