/*
 * Checks the window and webview commands against a fake window whose geometry, monitors and traits
 * the tests set directly. Queries are compared as exact JSON text, so field order and the
 * conversion to physical pixels both count. Further tests cover the single traits, the maximize
 * toggle, the search for a monitor under a point, and the texts for bad arguments or a foreign
 * window label.
 */
#include "services/window_commands.h"

#include <gtest/gtest.h>

#include "fakes/fake_window.h"
#include "invoke.h"

namespace quillspan::services {
namespace {

using nlohmann::json;
using platform::WindowTrait;
using testing::Answer;
using testing::bad;
using testing::good;
using testing::invoke;

struct WindowFamily : ::testing::Test {
  fakes::FakeWindow window;
  bridge::HostCommandRegistry registry;

  void SetUp() override {
    // Each monitor has a name, an area in logical pixels and a scale. The two scales differ, and
    // the second monitor has no name, so the tests can tell whose scale was used and see how a
    // missing name is written.
    window.all_monitors = {{"DELL U2720Q", {0, 0, 1920, 1080}, 2}, {std::nullopt, {1920, 0, 1280, 1024}, 1}};
    // Current and primary are different monitors, so a query that mixed them up would fail.
    window.current = window.all_monitors[0];
    window.primary = window.all_monitors[1];
    // The page's area starts 12 below the top of the window's content; at scale 2 that becomes the
    // 24 and the 1200 by 776 of the webview queries.
    window.view = {0, 12, 600, 388};
    register_window_commands(registry, "main", window);
  }
};

// Every query's answer, field order included, in physical pixels (the fake
// window has a scale of 2).
TEST_F(WindowFamily, QueriesAnswerInPhysicalPixelsWithTheirFieldOrder) {
  // Four traits are on and the others off, so the state queries below have both answers to give.
  window.traits = {WindowTrait::closable, WindowTrait::visible, WindowTrait::resizable, WindowTrait::decorated};
  // A monitor is converted with its own scale: 1920 by 1080 at scale 2 gives 3840 by 2160.
  const std::string main_monitor =
      R"({"name":"DELL U2720Q","size":{"width":3840,"height":2160},"position":{"x":0,"y":0},"scaleFactor":2})";
  // At scale 1 the numbers stay as set, although the window itself has a scale of 2. The missing
  // name is written as null and not left out.
  const std::string side_monitor =
      R"({"name":null,"size":{"width":1280,"height":1024},"position":{"x":1920,"y":0},"scaleFactor":1})";
  const std::pair<const char*, std::string> cases[] = {
      {"plugin:window|inner_size", R"({"width":1200,"height":800})"},
      {"plugin:window|outer_size", R"({"width":1220,"height":880})"},
      {"plugin:window|inner_position", R"({"x":60,"y":80})"},
      {"plugin:window|outer_position", R"({"x":50,"y":20})"},
      {"plugin:window|scale_factor", "2"},
      {"plugin:window|cursor_position", R"({"x":14,"y":18})"},
      {"plugin:window|available_monitors", "[" + main_monitor + "," + side_monitor + "]"},
      {"plugin:window|current_monitor", main_monitor},
      {"plugin:window|primary_monitor", side_monitor},
      {"plugin:window|title", R"("Quillspan")"},
      {"plugin:window|theme", R"("light")"},
      {"plugin:window|get_all_windows", R"(["main"])"},
      {"plugin:window|is_closable", "true"},
      {"plugin:window|is_visible", "true"},
      {"plugin:window|is_resizable", "true"},
      {"plugin:window|is_decorated", "true"},
      {"plugin:window|is_always_on_top", "false"},
      {"plugin:window|is_enabled", "false"},
      {"plugin:window|is_focused", "false"},
      {"plugin:window|is_fullscreen", "false"},
      {"plugin:window|is_maximizable", "false"},
      {"plugin:window|is_maximized", "false"},
      {"plugin:window|is_minimizable", "false"},
      {"plugin:window|is_minimized", "false"},
      {"plugin:webview|get_all_webviews", R"([{"label":"main","windowLabel":"main"}])"},
      {"plugin:webview|webview_position", R"({"x":0,"y":24})"},
      {"plugin:webview|webview_size", R"({"width":1200,"height":776})"},
  };
  for (const auto& [command, expected] : cases) {
    EXPECT_EQ(invoke(registry, command), good(expected)) << command;
    // Naming the window must give the same answer as leaving the label out.
    EXPECT_EQ(invoke(registry, command, {{"label", "main"}}), good(expected)) << command << " naming main";
  }
}

// Each trait answers for itself: turning one on changes only its query.
TEST_F(WindowFamily, EachStateQueryReadsItsOwnTrait) {
  // Pairs each query with its trait. Both loops below run over this table, so a new trait needs
  // only a row here to be checked against the others.
  const std::pair<const char*, WindowTrait> traits[] = {
      {"is_always_on_top", WindowTrait::always_on_top},
      {"is_closable", WindowTrait::closable},
      {"is_decorated", WindowTrait::decorated},
      {"is_enabled", WindowTrait::enabled},
      {"is_focused", WindowTrait::focused},
      {"is_fullscreen", WindowTrait::fullscreen},
      {"is_maximizable", WindowTrait::maximizable},
      {"is_maximized", WindowTrait::maximized},
      {"is_minimizable", WindowTrait::minimizable},
      {"is_minimized", WindowTrait::minimized},
      {"is_resizable", WindowTrait::resizable},
      {"is_visible", WindowTrait::visible},
  };
  for (const auto& [on_command, on_trait] : traits) {
    // Assigning replaces the whole set, which leaves just this one trait on.
    window.traits = {on_trait};
    for (const auto& [command, trait] : traits)
      EXPECT_EQ(invoke(registry, std::string("plugin:window|") + command), good(trait == on_trait ? "true" : "false"))
          << command << " with only " << on_command << " on";
  }
  window.dark = true;
  EXPECT_EQ(invoke(registry, "plugin:window|theme"), good(R"("dark")"));
  // A window that is on no monitor answers null; it is not an error.
  window.current.reset();
  EXPECT_EQ(invoke(registry, "plugin:window|current_monitor"), good("null"));
}

TEST_F(WindowFamily, ToggleMaximizeFlipsTheWindowAndAnswersNull) {
  EXPECT_EQ(invoke(registry, "plugin:window|internal_toggle_maximize"), good("null"));
  EXPECT_EQ(invoke(registry, "plugin:window|internal_toggle_maximize"), good("null"));
  // The command takes no argument for the direction: the first call asks to maximize, and the
  // second, finding the window maximized, asks for the reverse.
  EXPECT_EQ(window.maximize_calls, (std::vector<bool>{true, false}));
}

// The point is in physical pixels of the window's scale; a monitor's area
// holds its left and top edges but not its right and bottom ones.
TEST_F(WindowFamily, MonitorFromPointFindsTheMonitorUnderThePoint) {
  // Points are halved by the window's scale before the search. So 3838 becomes 1919, the last
  // column of the first monitor, and 3840 becomes 1920, the first of the second. 6398 becomes
  // 3199, still inside 1920 + 1280 = 3200, while 6400 lands on that edge and is outside. Likewise
  // 2160 becomes 1080, just below the first monitor.
  const std::pair<json, std::string> cases[] = {
      {{{"x", 0}, {"y", 0}}, "DELL U2720Q"}, {{{"x", 3838}, {"y", 2158}}, "DELL U2720Q"},
      {{{"x", 3840}, {"y", 10}}, "null"},    {{{"x", 6398}, {"y", 2046}}, "null"},
      {{{"x", 6400}, {"y", 10}}, "absent"},  {{{"x", 100}, {"y", 2160}}, "absent"},
      {{{"x", -2}, {"y", 0}}, "absent"},
  };
  for (const auto& [args, expected] : cases) {
    const Answer answer = invoke(registry, "plugin:window|monitor_from_point", args);
    ASSERT_TRUE(answer.ok) << args.dump() << ": " << answer.text;
    // Two cases look alike: "absent" means no monitor, so the whole answer is null, while "null"
    // means a monitor was found whose name is null.
    if (expected == "absent")
      EXPECT_EQ(answer.text, "null") << args.dump();
    else if (expected == "null")
      EXPECT_NE(answer.text.find(R"("name":null)"), std::string::npos) << args.dump() << ": " << answer.text;
    else
      EXPECT_NE(answer.text.find(expected), std::string::npos) << args.dump() << ": " << answer.text;
  }
}

TEST_F(WindowFamily, WrongArgumentsAndOtherWindowsAreRejectedWithTheirTexts) {
  // A label other than "main" is refused, by window and webview queries alike, with a text naming
  // that label. The inspector command is registered but answers a refusal of its own, so the page
  // learns why and is not told that the command is unknown.
  const std::tuple<const char*, json, std::string> cases[] = {
      {"plugin:window|monitor_from_point",
       {{"y", 1}},
       "invalid args `x` for command `plugin:window|monitor_from_point`: command "
       "plugin:window|monitor_from_point missing required key x"},
      {"plugin:window|monitor_from_point",
       {{"x", 1}},
       "invalid args `y` for command `plugin:window|monitor_from_point`: command "
       "plugin:window|monitor_from_point missing required key y"},
      {"plugin:window|monitor_from_point",
       {{"x", "1"}, {"y", 1}},
       "invalid args `x` for command `plugin:window|monitor_from_point`: expected a number, found a string"},
      {"plugin:window|inner_size", {{"label", "document"}}, "No window with label document"},
      {"plugin:window|title", {{"label", "other"}}, "No window with label other"},
      {"plugin:webview|webview_size", {{"label", "x"}}, "No window with label x"},
      {"plugin:webview|internal_toggle_devtools", json::object(),
       "plugin:webview|internal_toggle_devtools is refused: the web inspector is turned off in this application"},
  };
  // The arguments are printed on failure because several rows share a command.
  for (const auto& [command, args, error] : cases)
    EXPECT_EQ(invoke(registry, command, args), bad(error)) << command << " " << args.dump();
}

}  // namespace
}  // namespace quillspan::services
