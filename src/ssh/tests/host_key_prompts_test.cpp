#include "ssh/host_key_prompts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Delivery = ssh::HostKeyPrompts::Delivery;

struct Answers {
  std::vector<std::pair<int, bool>> got;
  ssh::HostKeyPrompts::Answer for_question(int n) {
    return [this, n](bool accept) { got.emplace_back(n, accept); };
  }
};

TEST(HostKeyPromptsTest, AnswersReachTheirQuestionOnce) {
  ssh::HostKeyPrompts prompts;
  Answers answers;
  prompts.ask(1, "SHA256:a", answers.for_question(1));
  prompts.ask(2, "SHA256:b", answers.for_question(2));
  EXPECT_EQ(prompts.answer(2, false), Delivery::Delivered);
  EXPECT_EQ(prompts.answer(1, true, std::string("SHA256:a")), Delivery::Delivered);
  EXPECT_EQ(prompts.answer(1, true), Delivery::NoQuestion);
  EXPECT_EQ(prompts.answer(3, true), Delivery::NoQuestion);
  EXPECT_EQ(answers.got, (std::vector<std::pair<int, bool>>{{2, false}, {1, true}}));
}

TEST(HostKeyPromptsTest, ANewerQuestionRefusesTheOlderAndSurvivesItsWithdrawal) {
  ssh::HostKeyPrompts prompts;
  Answers answers;
  const auto older = prompts.ask(5, "SHA256:old", answers.for_question(1));
  const auto newer = prompts.ask(5, "SHA256:new", answers.for_question(2));
  EXPECT_EQ(answers.got, (std::vector<std::pair<int, bool>>{{1, false}}));
  prompts.withdraw(5, older);
  EXPECT_EQ(prompts.answer(5, true, std::string("SHA256:old")), Delivery::OtherKey);
  EXPECT_EQ(answers.got.size(), 1u) << "an answer about another key settles nothing";
  EXPECT_EQ(prompts.answer(5, true, std::string("SHA256:new")), Delivery::Delivered);
  EXPECT_EQ(answers.got.back(), std::make_pair(2, true));
  prompts.withdraw(5, newer);
  EXPECT_EQ(prompts.answer(5, true), Delivery::NoQuestion);
}

TEST(HostKeyPromptsTest, AWithdrawnQuestionTakesNoAnswer) {
  ssh::HostKeyPrompts prompts;
  Answers answers;
  const auto ticket = prompts.ask(9, "SHA256:x", answers.for_question(1));
  prompts.withdraw(9, ticket);
  EXPECT_EQ(prompts.answer(9, true), Delivery::NoQuestion);
  EXPECT_TRUE(answers.got.empty());
}

}  // namespace
