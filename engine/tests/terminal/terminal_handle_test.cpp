// The terminal handle through its C entry points: options, callbacks and
// their built-in answers, resize effects, reset and allocation failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/terminal_input_state.h"
#include "support/log_capture.h"
#include "support/test_allocator.h"
#include "terminal/terminal_handle.h"
#include "tvt/key.h"
#include "tvt/mouse.h"
#include "tvt/terminal.h"

namespace {

using tvt::TerminalHandle;

// What the callbacks below read and write. Its address is registered as the user data, so the C
// functions reach it without globals.
struct Host {
  std::string pty;
  int bells = 0;
  std::string answerback;
  bool size_filled = false;
};

Host& hostOf(void* userdata) { return *static_cast<Host*>(userdata); }

// Output is appended, so a test compares everything sent since the start, not just the last write.
void recordPty(TvtTerminal*, void* u, const uint8_t* bytes, uint64_t len) {
  hostOf(u).pty.append(reinterpret_cast<const char*>(bytes), len);
}
void ringBell(TvtTerminal*, void* u) { ++hostOf(u).bells; }
// Returns a view of the host's string, not a copy, so answerback must stay unchanged while the
// terminal uses the result.
TvtString answer(TvtTerminal*, void* u) {
  const std::string& text = hostOf(u).answerback;
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}
// The size is filled in even when the callback returns false, so a declining call shows that the
// return value decides and not the contents of out.
bool fillSize(TvtTerminal*, void* u, TvtSizeReportSize* out) {
  *out = {24, 80, 9, 18};
  return hostOf(u).size_filled;
}
bool darkScheme(TvtTerminal*, void*, uint32_t* out) {
  *out = 1;
  return true;
}
bool declineScheme(TvtTerminal*, void*, uint32_t*) { return false; }
// Claims 100 features but fills the 64 slots with 1 to 64, so the last entry a reader may take is
// 64.
bool manyFeatures(TvtTerminal*, void*, TvtDeviceAttributes* out) {
  out->primary.conformance_level = 65;
  out->primary.num_features = 100;  // more than fit
  for (uint16_t i = 0; i < 64; ++i) out->primary.features[i] = static_cast<uint16_t>(i + 1);
  out->secondary = {41, 380, 7};
  out->tertiary.unit_id = 0xABCD;
  return true;
}

// Owns a terminal of 80 columns by 24 rows, driven through the C functions, and the Host its
// callbacks use. The user data is registered before any callback, and TearDown frees the terminal
// while host_ still exists. Tests look behind the C interface through handle() and terminal().
class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(tvt_terminal_new(nullptr, &term_, TvtTerminalOptions{80, 24, 10000}), TVT_SUCCESS);
    ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_USERDATA, &host_), TVT_SUCCESS);
  }
  void TearDown() override { tvt_terminal_free(term_); }

  // For callbacks the function pointer itself is the value argument, whereas data options such as
  // titles and limits take a pointer to the value. Passing a null function therefore removes the
  // callback.
  template <typename Fn>
  void setCallback(TvtTerminalOption option, Fn fn) {
    ASSERT_EQ(tvt_terminal_set(term_, option, reinterpret_cast<const void*>(fn)), TVT_SUCCESS);
  }
  // The length is passed explicitly, so the bytes need no terminator.
  void write(const std::string& bytes) {
    tvt_terminal_vt_write(term_, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
  TerminalHandle& handle() { return *TerminalHandle::from(term_); }
  tvt::Terminal& terminal() { return handle().terminal(); }

  TvtTerminal* term_ = nullptr;
  Host host_;
};

TEST(TerminalNew, RefusesZeroSizesAndANullOut) {
  struct Case {
    uint16_t cols, rows;
  };
  for (Case c : {Case{0, 24}, Case{80, 0}, Case{0, 0}}) {
    // Starts as some non-null address, which is never followed, so the check for null below proves
    // that a refused call clears the result.
    TvtTerminal* out = reinterpret_cast<TvtTerminal*>(&c);
    EXPECT_EQ(tvt_terminal_new(nullptr, &out, TvtTerminalOptions{c.cols, c.rows, 0}), TVT_INVALID_VALUE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(tvt_terminal_new(nullptr, nullptr, TvtTerminalOptions{80, 24, 0}), TVT_INVALID_VALUE);
}

TEST(TerminalNew, EveryFailedAllocationLeavesNothing) {
  // Fails the first allocation, then the second, and so on, until n is larger than the number of
  // allocations a creation makes and it succeeds. At 600 columns the tab stops need heap memory
  // too, so that failure is among those covered.
  for (size_t n = 1;; ++n) {
    tvt::testing::FailingAllocator alloc(n);
    TvtTerminal* term = nullptr;
    const TvtResult result = tvt_terminal_new(alloc.get(), &term, TvtTerminalOptions{600, 30, 100000});
    if (result == TVT_SUCCESS) {
      tvt_terminal_free(term);
      EXPECT_EQ(alloc.liveBlocks(), 0u);
      EXPECT_TRUE(alloc.misuse().empty());
      // Success at n = 1 would mean that no failure was ever tested.
      ASSERT_GT(n, 1u);
      break;
    }
    EXPECT_EQ(result, TVT_OUT_OF_MEMORY) << "allocation " << n;
    EXPECT_EQ(term, nullptr);
    // A failed creation must give back whatever it had allocated before the failing step.
    EXPECT_EQ(alloc.liveBlocks(), 0u) << "allocation " << n;
  }
}

TEST(TerminalNullHandle, EntryPointsRefuseOrIgnore) {
  EXPECT_EQ(tvt_terminal_set(nullptr, TVT_TERMINAL_OPT_USERDATA, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_resize(nullptr, 80, 24, 1, 1), TVT_INVALID_VALUE);
  // The functions without a result have nothing to report a null handle with, so they must simply
  // return.
  tvt_terminal_vt_write(nullptr, reinterpret_cast<const uint8_t*>("x"), 1);
  tvt_terminal_reset(nullptr);
  tvt_terminal_free(nullptr);
}

TEST_F(HandleTest, BuiltInAnswersWithoutCallbacks) {
  EXPECT_TRUE(handle().enquiry().empty());
  EXPECT_TRUE(handle().xtversion().empty());
  EXPECT_FALSE(handle().colorScheme().has_value());
  EXPECT_FALSE(handle().size().has_value());
  // With no callback registered the device attributes still have an answer: level 62 with the
  // single feature 22, device type 1, and zeros for the rest.
  const tvt::DeviceAttributesForm da = handle().deviceAttributes();
  EXPECT_EQ(da.conformance_level, 62);
  ASSERT_EQ(da.features.size(), 1u);
  EXPECT_EQ(da.features[0], 22);
  EXPECT_EQ(da.device_type, 1);
  EXPECT_EQ(da.firmware_version, 0);
  EXPECT_EQ(da.rom_cartridge, 0);
  EXPECT_EQ(da.unit_id, 0u);
  handle().bell();
  handle().titleChanged();
  handle().writePty(std::span<const uint8_t>());
  // These bytes are ENQ and BEL, sent through the parser with no callback registered; they must be
  // accepted and leave the host untouched.
  write("\x05\x07");
  EXPECT_EQ(host_.bells, 0);
}

TEST_F(HandleTest, CallbacksReceiveTheUserDataThroughTheStream) {
  setCallback(TVT_TERMINAL_OPT_WRITE_PTY, recordPty);
  setCallback(TVT_TERMINAL_OPT_BELL, ringBell);
  setCallback(TVT_TERMINAL_OPT_ENQUIRY, answer);
  // ENQ asks for the answerback, which is still empty, and the two BEL bytes ring twice.
  write("\x05\x07\x07");
  EXPECT_EQ(host_.pty, "");  // an empty answerback sends nothing
  EXPECT_EQ(host_.bells, 2);
  host_.answerback = "tolmo";
  write("\x05");
  EXPECT_EQ(host_.pty, "tolmo");
  // The cast gives the template a function pointer type to deduce. After this, BEL must no longer
  // reach the host, so the count stays at 2.
  setCallback(TVT_TERMINAL_OPT_BELL, static_cast<TvtTerminalBellFn>(nullptr));
  write("\x07");
  EXPECT_EQ(host_.bells, 2);
}

TEST_F(HandleTest, DecliningCallbacksFallBackToTheBuiltInAnswers) {
  setCallback(TVT_TERMINAL_OPT_SIZE, fillSize);
  EXPECT_FALSE(handle().size().has_value());
  host_.size_filled = true;
  // Stops the test before the next line would read an empty optional.
  ASSERT_TRUE(handle().size().has_value());
  EXPECT_EQ(handle().size()->columns, 80);

  // The same option is set twice; the second callback replaces the first.
  setCallback(TVT_TERMINAL_OPT_COLOR_SCHEME, declineScheme);
  EXPECT_FALSE(handle().colorScheme().has_value());
  setCallback(TVT_TERMINAL_OPT_COLOR_SCHEME, darkScheme);
  EXPECT_EQ(handle().colorScheme(), 1u);

  setCallback(TVT_TERMINAL_OPT_XTVERSION, answer);
  // The answer callback is registered, but its text is still empty, which counts as no answer.
  // "tolmo 1" then gives 7 bytes.
  EXPECT_TRUE(handle().xtversion().empty());
  host_.answerback = "tolmo 1";
  EXPECT_EQ(handle().xtversion().size(), 7u);
}

TEST_F(HandleTest, HostDeviceAttributesAreCappedAtSixtyFourFeatures) {
  setCallback(TVT_TERMINAL_OPT_DEVICE_ATTRIBUTES, manyFeatures);
  const tvt::DeviceAttributesForm da = handle().deviceAttributes();
  EXPECT_EQ(da.conformance_level, 65);
  // The count of 100 is cut to the 64 slots there are; trusting it would read past the end of the
  // array.
  ASSERT_EQ(da.features.size(), 64u);
  EXPECT_EQ(da.features[63], 64);
  EXPECT_EQ(da.device_type, 41);
  EXPECT_EQ(da.firmware_version, 380);
  EXPECT_EQ(da.rom_cartridge, 7);
  EXPECT_EQ(da.unit_id, 0xABCDu);
}

TEST_F(HandleTest, TextOptionsStoreAndClear) {
  const std::string text = "/home/user";
  const TvtString value{reinterpret_cast<const uint8_t*>(text.data()), text.size()};
  struct Case {
    TvtTerminalOption option;
    tvt::TerminatedBytes tvt::Terminal::*field;
  };
  // The option and the field it sets are paired through a member pointer, so title and working
  // directory go through the same steps.
  for (Case c : {Case{TVT_TERMINAL_OPT_TITLE, &tvt::Terminal::title}, Case{TVT_TERMINAL_OPT_PWD, &tvt::Terminal::pwd}}) {
    ASSERT_EQ(tvt_terminal_set(term_, c.option, &value), TVT_SUCCESS);
    EXPECT_EQ((terminal().*c.field).text(), text);
    // A stored text counts its terminator, so the 10 bytes of "/home/user" give a size of 11. A
    // cleared text has size 0, with no terminator left over.
    EXPECT_EQ((terminal().*c.field).size(), text.size() + 1);
    ASSERT_EQ(tvt_terminal_set(term_, c.option, nullptr), TVT_SUCCESS);
    EXPECT_TRUE((terminal().*c.field).empty());
    // An empty string with a null pointer must behave like a null value: accepted, with nothing
    // stored.
    const TvtString empty{nullptr, 0};
    ASSERT_EQ(tvt_terminal_set(term_, c.option, &empty), TVT_SUCCESS);
    EXPECT_EQ((terminal().*c.field).size(), 0u);
  }
}

TEST_F(HandleTest, DynamicColourDefaultsSetTheDirtyBit) {
  struct Case {
    TvtTerminalOption option;
    tvt::DynamicColor tvt::Colors::*field;
  };
  const TvtColorRgb rgb{1, 2, 3};
  for (Case c : {Case{TVT_TERMINAL_OPT_COLOR_FOREGROUND, &tvt::Colors::foreground},
                 Case{TVT_TERMINAL_OPT_COLOR_BACKGROUND, &tvt::Colors::background},
                 Case{TVT_TERMINAL_OPT_COLOR_CURSOR, &tvt::Colors::cursor}}) {
    tvt::DynamicColor& color = terminal().colors.*c.field;
    color.current = tvt::color::Rgb{9, 9, 9};  // as a program's OSC left it
    // The flag is lowered first, so finding it set afterwards proves that this option raised it.
    terminal().flags.setDirtyPalette(false);
    ASSERT_EQ(tvt_terminal_set(term_, c.option, &rgb), TVT_SUCCESS);
    EXPECT_EQ(color.default_value, (tvt::color::Rgb{1, 2, 3}));
    EXPECT_TRUE(terminal().flags.dirtyPalette());
    ASSERT_EQ(tvt_terminal_set(term_, c.option, nullptr), TVT_SUCCESS);
    EXPECT_FALSE(color.default_value.has_value());
    // Host default and program colour are separate values: setting or removing the default must
    // not touch the colour the program chose.
    EXPECT_EQ(color.current, (tvt::color::Rgb{9, 9, 9}));
  }
}

TEST_F(HandleTest, PaletteKeepsEntriesAProgramChanged) {
  // Marks entry 1 as changed by a program before the host supplies its palette.
  terminal().colors.setPaletteEntry(1, {7, 7, 7});
  // The option receives a bare pointer without a length, so the array has to hold all 256 entries.
  std::vector<TvtColorRgb> palette(256, TvtColorRgb{10, 20, 30});
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_PALETTE, palette.data()), TVT_SUCCESS);
  const tvt::Colors& colors = terminal().colors;
  EXPECT_EQ(colors.palette[1], (tvt::color::Rgb{7, 7, 7}));
  EXPECT_EQ(colors.palette[0], (tvt::color::Rgb{10, 20, 30}));
  EXPECT_EQ(colors.palette[255], (tvt::color::Rgb{10, 20, 30}));
  // The host's colour is still recorded as the default of entry 1; only the visible entry keeps
  // the program's choice.
  EXPECT_EQ(colors.default_palette[1], (tvt::color::Rgb{10, 20, 30}));
  EXPECT_TRUE(terminal().flags.dirtyPalette());
  // A null palette brings back the built-in defaults, again without touching entry 1.
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_COLOR_PALETTE, nullptr), TVT_SUCCESS);
  EXPECT_EQ(colors.palette[0], tvt::kBuiltinPalette[0]);
  EXPECT_EQ(colors.palette[1], (tvt::color::Rgb{7, 7, 7}));
}

TEST_F(HandleTest, KittyImageOptionsApplyToTheScreens) {
  const uint64_t limit = 5'000'000;
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, &limit), TVT_SUCCESS);
  EXPECT_EQ(terminal().screen().images().totalLimit(), limit);
  struct Case {
    TvtTerminalOption option;
    uint8_t bit;
  };
  for (Case c : {Case{TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_FILE, tvt::kitty::media::kFile},
                 Case{TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_TEMP_FILE, tvt::kitty::media::kTemporaryFile},
                 Case{TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_SHARED_MEM, tvt::kitty::media::kSharedMemory}}) {
    // Both values are non-zero and differ in bit 0: 3 turns the medium on, while 2 turns it off
    // although it is not zero.
    const uint8_t on = 3;  // only bit 0 counts
    const uint8_t off = 2;
    ASSERT_EQ(tvt_terminal_set(term_, c.option, &on), TVT_SUCCESS);
    EXPECT_TRUE(terminal().screen().images().media & c.bit);
    // Null leaves a medium as it was, so the bit set above stays. For the storage limit further
    // down null means 0 instead.
    ASSERT_EQ(tvt_terminal_set(term_, c.option, nullptr), TVT_SUCCESS);
    EXPECT_TRUE(terminal().screen().images().media & c.bit);
    ASSERT_EQ(tvt_terminal_set(term_, c.option, &off), TVT_SUCCESS);
    EXPECT_FALSE(terminal().screen().images().media & c.bit);
  }
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, nullptr), TVT_SUCCESS);
  EXPECT_EQ(terminal().screen().images().totalLimit(), 0u);
}

TEST_F(HandleTest, BothApcKeysSetOneLimit) {
  // The default is 65 * 1024 * 1024 bytes, and a null value returns to it under either key.
  EXPECT_EQ(handle().handler().apcMaxBytes(), 68'157'440u);
  for (TvtTerminalOption option : {TVT_TERMINAL_OPT_APC_MAX_BYTES, TVT_TERMINAL_OPT_APC_MAX_BYTES_2}) {
    const uint64_t bytes = 4096;
    ASSERT_EQ(tvt_terminal_set(term_, option, &bytes), TVT_SUCCESS);
    EXPECT_EQ(handle().handler().apcMaxBytes(), bytes);
    ASSERT_EQ(tvt_terminal_set(term_, option, nullptr), TVT_SUCCESS);
    EXPECT_EQ(handle().handler().apcMaxBytes(), 68'157'440u);
  }
}

TEST_F(HandleTest, UnknownOptionIsRefused) {
  EXPECT_EQ(tvt_terminal_set(term_, static_cast<TvtTerminalOption>(21), nullptr), TVT_INVALID_VALUE);
}

TEST_F(HandleTest, ResizeSendsTheInBandReportOnlyWhenAskedAndEndsSynchronizedOutput) {
  terminal().modes.set(tvt::mode::kSynchronizedOutput, true);
  // The size in cells is unchanged, yet the resize still ends synchronized output and updates the
  // pixel size: 80 * 9 = 720 wide and 24 * 18 = 432 high.
  ASSERT_EQ(tvt_terminal_resize(term_, 80, 24, 9, 18), TVT_SUCCESS);
  EXPECT_FALSE(terminal().modes.get(tvt::mode::kSynchronizedOutput));
  EXPECT_EQ(terminal().width_px, 720u);
  EXPECT_EQ(terminal().height_px, 432u);
  terminal().modes.set(tvt::mode::kInBandSizeReports, true);
  ASSERT_EQ(tvt_terminal_resize(term_, 80, 24, 9, 18), TVT_SUCCESS);
  // The mode is on by now, but a report without a write callback is dropped and not kept for
  // later, as the exact match below shows.
  EXPECT_EQ(host_.pty, "");  // no write_pty callback
  setCallback(TVT_TERMINAL_OPT_WRITE_PTY, recordPty);
  ASSERT_EQ(tvt_terminal_resize(term_, 80, 24, 9, 18), TVT_SUCCESS);
  // The report gives rows before columns and then height before width, in pixels.
  EXPECT_EQ(host_.pty, "\x1b[48;24;80;432;720t");
  EXPECT_EQ(tvt_terminal_resize(term_, 0, 24, 9, 18), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_resize(term_, 80, 0, 9, 18), TVT_INVALID_VALUE);
}

TEST(TerminalResize, PixelSizeSaturates) {
  TvtTerminal* term = nullptr;
  ASSERT_EQ(tvt_terminal_new(nullptr, &term, TvtTerminalOptions{65535, 2, 0}), TVT_SUCCESS);
  // 65535 * 70000 is 4,587,450,000, more than 32 bits can hold, so the width stops at
  // 4,294,967,295 and does not wrap around. The height, 2 * 3 = 6, is unaffected.
  ASSERT_EQ(tvt_terminal_resize(term, 65535, 2, 70000, 3), TVT_SUCCESS);
  EXPECT_EQ(TerminalHandle::from(term)->terminal().width_px, 4'294'967'295u);
  EXPECT_EQ(TerminalHandle::from(term)->terminal().height_px, 6u);
  tvt_terminal_free(term);
}

TEST_F(HandleTest, ResetKeepsTheHostsImageSettingsCallbacksAndColours) {
  // The state set up here is of two kinds: the host's limit, image medium, callback and the
  // palette colour must survive the reset, while the modes, mouse tracking, keyboard flags, tab
  // stop and title must not.
  const uint64_t limit = 1234;
  const bool on = true;
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_KITTY_IMAGE_STORAGE_LIMIT, &limit), TVT_SUCCESS);
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_KITTY_IMAGE_FROM_FILE, &on), TVT_SUCCESS);
  setCallback(TVT_TERMINAL_OPT_BELL, ringBell);
  terminal().colors.setPaletteEntry(3, {1, 1, 1});
  terminal().modes.set(tvt::mode::kInsert, true);
  terminal().flags.setMouseEvent(tvt::MouseEvent::Any);
  terminal().screen().kitty_keyboard.push(5);
  terminal().tabstops.set(3);
  const std::string title = "t";
  const TvtString value{reinterpret_cast<const uint8_t*>(title.data()), 1};
  ASSERT_EQ(tvt_terminal_set(term_, TVT_TERMINAL_OPT_TITLE, &value), TVT_SUCCESS);

  tvt_terminal_reset(term_);
  EXPECT_EQ(terminal().screen().images().totalLimit(), limit);
  // An exact comparison, not a bit test: the reset must neither lose the allowed medium nor allow
  // another one.
  EXPECT_EQ(terminal().screen().images().media, tvt::kitty::media::kFile);
  EXPECT_FALSE(terminal().modes.get(tvt::mode::kInsert));
  EXPECT_EQ(terminal().flags.mouseEvent(), tvt::MouseEvent::None);
  EXPECT_TRUE(terminal().flags.dirtyClear());
  EXPECT_EQ(terminal().screen().kitty_keyboard.current(), 0);
  EXPECT_FALSE(terminal().tabstops.get(3));
  // Column 3 has lost its stop and column 8 has one, so the tab stops went back to the default
  // layout and were not just cleared.
  EXPECT_TRUE(terminal().tabstops.get(8));
  EXPECT_TRUE(terminal().title.empty());
  EXPECT_EQ(terminal().colors.palette[3], (tvt::color::Rgb{1, 1, 1}));
  // Only the lowest bit is set, which means a single screen exists after the reset.
  EXPECT_EQ(terminal().screens.existMask(), 1);
  EXPECT_TRUE(terminal().screen().cursorConsistent());
  // A bell that still reaches host_ shows that the user data survived along with the callback.
  write("\x07");
  EXPECT_EQ(host_.bells, 1);
}

TEST_F(HandleTest, ControlsMoveTheCursor) {
  const tvt::Cursor& cursor = terminal().screen().cursor();
  write("\n\n\r");
  EXPECT_EQ(cursor.y, 2);
  EXPECT_EQ(cursor.x, 0);
  terminal().screen().cursorAbsolute(5, 2);
  write("\b\b");
  EXPECT_EQ(cursor.x, 3);
  // From row 2, 21 line feeds reach the last row, 23, and the other 9 scroll, so the cursor stays
  // there.
  write(std::string(30, '\n'));
  EXPECT_EQ(cursor.y, 23);
  EXPECT_TRUE(terminal().screen().cursorConsistent());
  // A null pointer with length 0 is an empty write and must be accepted.
  tvt_terminal_vt_write(term_, nullptr, 0);
}

TEST_F(HandleTest, EncodersReadTheTerminalsModes) {
  TvtKeyEncoder* keys = nullptr;
  ASSERT_EQ(tvt_key_encoder_new(nullptr, &keys), TVT_SUCCESS);
  TvtKeyEvent* up = nullptr;
  ASSERT_EQ(tvt_key_event_new(nullptr, &up), TVT_SUCCESS);
  tvt_key_event_set_key(up, TVT_KEY_ARROW_UP);
  // Returns exactly the bytes the encoder reports as written, so a comparison also catches extra
  // output.
  auto encodeUp = [&] {
    uint8_t buf[16];
    size_t len = 0;
    EXPECT_EQ(tvt_key_encoder_encode(keys, up, buf, sizeof(buf), &len), TVT_SUCCESS);
    return std::string(reinterpret_cast<char*>(buf), len);
  };
  tvt_key_encoder_setopt_from_terminal(keys, term_);
  EXPECT_EQ(encodeUp(), "\x1b[A");
  // Mode 1 switches the cursor keys to application sequences: the same key event gives ESC O A in
  // place of ESC [ A once the encoder has read the terminal again.
  terminal().modes.set(1, true);
  tvt_key_encoder_setopt_from_terminal(keys, term_);
  EXPECT_EQ(encodeUp(), "\x1bOA");
  terminal().screen().kitty_keyboard.push(1);
  // From here the modes are read into a plain struct, one step before any encoder, so each one can
  // be checked on its own.
  tvt::input::TerminalInputState state;
  ASSERT_EQ(tvt::input::readTerminalInputState(term_, state), TVT_SUCCESS);
  EXPECT_TRUE(state.cursorKeyApplication);
  EXPECT_EQ(state.kittyFlags, 1);
  tvt_key_event_free(up);
  tvt_key_encoder_free(keys);

  struct Case {
    tvt::ModeTag mode;
    bool tvt::input::TerminalInputState::*field;
  };
  for (Case c : {Case{66, &tvt::input::TerminalInputState::keypadKeyApplication},
                 Case{67, &tvt::input::TerminalInputState::backarrowKeyMode}}) {
    terminal().modes.set(c.mode, true);
    ASSERT_EQ(tvt::input::readTerminalInputState(term_, state), TVT_SUCCESS);
    EXPECT_TRUE(state.*c.field);
  }
  // These two modes are turned off, so the checks below are for false; the flags after them are
  // set and checked for their exact values.
  terminal().modes.set(1035, false);
  terminal().modes.set(1036, false);
  terminal().flags.setModifyOtherKeys2(true);
  terminal().flags.setMouseEvent(tvt::MouseEvent::Button);
  terminal().flags.setMouseFormat(tvt::MouseFormat::SgrPixels);
  ASSERT_EQ(tvt::input::readTerminalInputState(term_, state), TVT_SUCCESS);
  EXPECT_FALSE(state.ignoreKeypadWithNumlock);
  EXPECT_FALSE(state.altEscPrefix);
  EXPECT_TRUE(state.modifyOtherKeysState2);
  EXPECT_EQ(state.mouseTracking, TVT_MOUSE_TRACKING_BUTTON);
  EXPECT_EQ(state.mouseFormat, TVT_MOUSE_FORMAT_SGR_PIXELS);
}

// A bell callback that calls back into every mutating entry point.
void reenter(TvtTerminal* term, void* u) {
  ++hostOf(u).bells;
  // Were this write processed, the bell would ring again and call this function recursively. The
  // count of 1 in the test shows that it is not.
  tvt_terminal_vt_write(term, reinterpret_cast<const uint8_t*>("\x07"), 1);
  // Functions with a result report the refusal to the caller; the others can only log it.
  EXPECT_EQ(tvt_terminal_set(term, TVT_TERMINAL_OPT_USERDATA, nullptr), TVT_INVALID_VALUE);
  EXPECT_EQ(tvt_terminal_resize(term, 80, 24, 1, 1), TVT_INVALID_VALUE);
  tvt_terminal_reset(term);
  // Refusing this call keeps the handle alive for the write that is still running and for the
  // test's later use.
  tvt_terminal_free(term);
}

TEST_F(HandleTest, CallbacksCannotReenterMutatingEntryPoints) {
  tvt::testing::LogCapture log;
  setCallback(TVT_TERMINAL_OPT_BELL, reenter);
  // A witness for the reset: a real one turns insert mode off, as the reset test above shows, so
  // finding it still on proves the call had no effect.
  terminal().modes.set(tvt::mode::kInsert, true);
  write("\x07");
  EXPECT_EQ(host_.bells, 1);
  EXPECT_TRUE(terminal().modes.get(tvt::mode::kInsert));  // no reset ran
  for (const char* name : {"tvt_terminal_vt_write", "tvt_terminal_set", "tvt_terminal_resize", "tvt_terminal_reset",
                           "tvt_terminal_free"}) {
    EXPECT_NE(log.joined().find(std::string(name) + " called from a host callback; refused"), std::string::npos)
        << name;
  }
  // The mark must be lifted once the callback returns, or later writes would be refused as well;
  // the second bell confirms that they are not.
  EXPECT_FALSE(handle().inCallback());
  write("\x07");
  EXPECT_EQ(host_.bells, 2);
}

}  // namespace
