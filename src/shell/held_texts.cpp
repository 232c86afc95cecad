/*
 * Keeps unfinished texts in arrival order and hands each out piece by piece, dropping expired ones
 * on every hold and every request.
 */
#include "shell/held_texts.h"

#include <algorithm>

#include "shell/text_pieces.h"

namespace shell {

void HeldTexts::hold(std::uint64_t id, std::string text, std::size_t from, Clock::time_point now) {
  let_go_expired(now);
  // Runs after expiry, so a live rest is pushed out only when kMostHeld unexpired ones remain.
  if (rests_.size() == kMostHeld) rests_.pop_front();
  rests_.push_back(Rest{id, std::move(text), from, now});
}

std::optional<std::string> HeldTexts::next_piece(std::uint64_t id, Clock::time_point now) {
  let_go_expired(now);
  const auto rest = std::find_if(rests_.begin(), rests_.end(), [id](const Rest& r) { return r.id == id; });
  if (rest == rests_.end()) return std::nullopt;
  const std::size_t end = piece_end(rest->text, rest->at);
  std::string piece = rest->text.substr(rest->at, end - rest->at);
  // Only the position advances; held_since stays, so the time limit covers the whole delivery.
  rest->at = end;
  if (rest->at == rest->text.size()) rests_.erase(rest);
  return piece;
}

void HeldTexts::let_go_expired(Clock::time_point now) {
  std::erase_if(rests_, [now](const Rest& r) { return now - r.held_since >= kHeldFor; });
}

}  // namespace shell
