#include "age/scrypt.h"

#include <sodium.h>

#include <array>
#include <cstring>
#include <vector>

#include "age/huge_page_area.h"

namespace age {
namespace {

constexpr std::size_t kWordsPerSalsaBlock = 16;

// Four 32-bit lanes; GCC and clang turn these into SSE2 or NEON registers.
using Lanes = std::uint32_t __attribute__((vector_size(16)));

// A Salsa block is kept as four diagonals of its 4x4 matrix, so a column
// round works on whole registers and a row round after rotating three of
// them. kDiagonalOrder[p] is the word of the usual order held at position p.
constexpr std::array<std::size_t, kWordsPerSalsaBlock> kDiagonalOrder = {0, 5, 10, 15, 4, 9, 14, 3,
                                                                         8, 13, 2, 7, 12, 1, 6, 11};

// AVX-512 rotates a lane in one instruction where SSE2 takes three, a fifth
// of the derivation's time; the loader picks that copy of BlockMix where the
// CPU has it. Everything BlockMix calls is inlined into each copy.
#if defined(__x86_64__)
#define TOLMO_BLOCK_MIX_CLONES __attribute__((target_clones("arch=x86-64-v4", "default")))
#else
#define TOLMO_BLOCK_MIX_CLONES
#endif

template <int N>
[[gnu::always_inline]] inline Lanes rotate_left(Lanes x) {
  return (x << N) | (x >> (32 - N));
}

struct SalsaState {
  Lanes row0, row1, row2, row3;
};

[[gnu::always_inline]] inline Lanes load(const std::uint32_t* words) {
  Lanes out;
  std::memcpy(&out, words, sizeof out);
  return out;
}

[[gnu::always_inline]] inline void store(std::uint32_t* words, Lanes lanes) { std::memcpy(words, &lanes, sizeof lanes); }

// state = Salsa20/8(state ^ in), the step of BlockMix; also written to out.
// The state stays in four registers throughout: written as arrays and
// short loops, it went through the stack between steps, which cost a
// sixth of the derivation's time.
[[gnu::always_inline]] inline void salsa_xor(SalsaState& state, const std::uint32_t* in, std::uint32_t* out) {
  const Lanes w0 = state.row0 ^ load(in), w1 = state.row1 ^ load(in + 4), w2 = state.row2 ^ load(in + 8),
              w3 = state.row3 ^ load(in + 12);
  Lanes x0 = w0, x1 = w1, x2 = w2, x3 = w3;
#pragma GCC unroll 4
  for (int round = 0; round < 8; round += 2) {
    x1 ^= rotate_left<7>(x0 + x3);
    x2 ^= rotate_left<9>(x1 + x0);
    x3 ^= rotate_left<13>(x2 + x1);
    x0 ^= rotate_left<18>(x3 + x2);
    x1 = __builtin_shufflevector(x1, x1, 3, 0, 1, 2);
    x2 = __builtin_shufflevector(x2, x2, 2, 3, 0, 1);
    x3 = __builtin_shufflevector(x3, x3, 1, 2, 3, 0);
    x3 ^= rotate_left<7>(x0 + x1);
    x2 ^= rotate_left<9>(x3 + x0);
    x1 ^= rotate_left<13>(x2 + x3);
    x0 ^= rotate_left<18>(x1 + x2);
    x1 = __builtin_shufflevector(x1, x1, 1, 2, 3, 0);
    x2 = __builtin_shufflevector(x2, x2, 2, 3, 0, 1);
    x3 = __builtin_shufflevector(x3, x3, 3, 0, 1, 2);
  }
  state.row0 = x0 + w0;
  state.row1 = x1 + w1;
  state.row2 = x2 + w2;
  state.row3 = x3 + w3;
  store(out, state.row0);
  store(out + 4, state.row1);
  store(out + 8, state.row2);
  store(out + 12, state.row3);
}

// BlockMix of the 2r Salsa blocks of `in` into `out`: even results first,
// then odd ones.
TOLMO_BLOCK_MIX_CLONES void block_mix(const std::uint32_t* in, std::uint32_t* out, std::uint32_t r) {
  const std::uint32_t* last = in + (2 * r - 1) * kWordsPerSalsaBlock;
  SalsaState state{load(last), load(last + 4), load(last + 8), load(last + 12)};
  for (std::size_t i = 0; i < r; ++i) {
    salsa_xor(state, in + 2 * i * kWordsPerSalsaBlock, out + i * kWordsPerSalsaBlock);
    salsa_xor(state, in + (2 * i + 1) * kWordsPerSalsaBlock, out + (r + i) * kWordsPerSalsaBlock);
  }
  sodium_memzero(&state, sizeof state);
}

void xor_into(std::uint32_t* x, const std::uint32_t* v, std::size_t words) {
  for (std::size_t i = 0; i < words; i += 4) store(x + i, load(x + i) ^ load(v + i));
}

// The last Salsa block's words 0 and 1, at their diagonal positions.
std::uint64_t integerify(const std::uint32_t* x, std::uint32_t r) {
  const std::uint32_t* last = x + (2 * r - 1) * kWordsPerSalsaBlock;
  return last[0] | std::uint64_t{last[13]} << 32;
}

// Where word i of a block run in diagonal order sits in the usual byte form.
std::size_t usual_byte_offset(std::size_t i) {
  return 4 * (i / kWordsPerSalsaBlock * kWordsPerSalsaBlock + kDiagonalOrder[i % kWordsPerSalsaBlock]);
}

void load_diagonals(const std::uint8_t* bytes, std::uint32_t* words, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* b = bytes + usual_byte_offset(i);
    words[i] = b[0] | b[1] << 8 | b[2] << 16 | std::uint32_t{b[3]} << 24;
  }
}

void store_diagonals(const std::uint32_t* words, std::uint8_t* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t* b = bytes + usual_byte_offset(i);
    for (int byte = 0; byte < 4; ++byte) b[byte] = static_cast<std::uint8_t>(words[i] >> (8 * byte));
  }
}

// ROMix of one 128 * r byte block in place; `v` holds N blocks and
// `scratch` two.
void ro_mix(std::uint8_t* block, std::uint32_t r, std::uint64_t n, std::uint32_t* v, std::uint32_t* scratch) {
  const std::size_t words = 32 * std::size_t{r};
  std::uint32_t* x = scratch;
  std::uint32_t* y = scratch + words;
  // V[i + 1] = BlockMix(V[i]) is mixed straight into its place, so the
  // 128 * r * N bytes are written once, not mixed and then copied.
  load_diagonals(block, v, words);
  for (std::uint64_t i = 0; i + 1 < n; ++i) block_mix(v + i * words, v + (i + 1) * words, r);
  block_mix(v + (n - 1) * words, x, r);
  // N is even, so each pass takes two steps and ends back in x.
  for (std::uint64_t i = 0; i < n; i += 2) {
    xor_into(x, v + (integerify(x, r) & (n - 1)) * words, words);
    block_mix(x, y, r);
    xor_into(y, v + (integerify(y, r) & (n - 1)) * words, words);
    block_mix(y, x, r);
  }
  store_diagonals(x, block, words);
}

// Bytes of the N blocks, or 0 when the cost is out of range or they do not
// fit in the address space.
std::size_t work_area_size(const ScryptCost& cost) {
  if (cost.log2_n < 1 || cost.log2_n > 62 || cost.r == 0 || cost.p == 0) return 0;
  const std::size_t block = 128 * std::size_t{cost.r};
  const std::uint64_t n = std::uint64_t{1} << cost.log2_n;
  if (cost.r > SIZE_MAX / 256 / cost.p || n > SIZE_MAX / block) return 0;
  return n * block;
}

}  // namespace

bool scrypt(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt, const ScryptCost& cost,
            std::span<std::uint8_t> out) {
  const std::size_t area_size = work_area_size(cost);
  if (area_size == 0) return false;
  // The area is exactly N blocks, a whole number of huge pages at age's
  // costs; the two scratch blocks would round it up by one more.
  auto area = HugePageArea::map(area_size);
  if (!area) return false;
  const std::size_t block = 128 * std::size_t{cost.r};
  std::vector<std::uint32_t> scratch(2 * block / 4);
  std::vector<std::uint8_t> blocks(block * cost.p);
  pbkdf2_sha256(passphrase, salt, blocks);
  {
    // ROMix fills the area from its start; its fresh pages are faulted in
    // from the end meanwhile.
    const FaultInBehind fault_in(area->data(), area_size);
    for (std::uint32_t i = 0; i < cost.p; ++i) {
      ro_mix(blocks.data() + i * block, cost.r, std::uint64_t{1} << cost.log2_n,
             reinterpret_cast<std::uint32_t*>(area->data()), scratch.data());
    }
  }
  pbkdf2_sha256(passphrase, blocks, out);
  sodium_memzero(blocks.data(), blocks.size());
  // The area only goes back to the kernel, which clears pages before it
  // hands them out again.
  sodium_memzero(scratch.data(), scratch.size() * 4);
  return true;
}

std::optional<Key32> scrypt_key(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                                int log2_n) {
  Key32 key;
  if (!scrypt(passphrase, salt, ScryptCost{log2_n, 8, 1}, std::span<std::uint8_t>(key.data(), key.size()))) {
    return std::nullopt;
  }
  return key;
}

}  // namespace age
