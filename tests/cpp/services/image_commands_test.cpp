/*
 * Registers the image commands against a fake decoder and a real resource table, then follows
 * images from creation to lookup. The three creating commands answer a rid, which the size and
 * rgba commands take to find the image in the table again. The decoder's input is a small invented
 * format, so decoding is tested without real image files. Bad pixels, bad arguments and unknown
 * rids are then checked by their exact error texts.
 */
#include "services/image_commands.h"

#include <gtest/gtest.h>

#include "fakes/fake_desktop.h"
#include "invoke.h"

namespace quillspan::services {
namespace {

using nlohmann::json;
using testing::bad;
using testing::good;
using testing::invoke;

struct ImageFamily : ::testing::Test {
  fakes::FakeImageDecoder decoder;
  // Shared by the commands and the tests: closing or adding an entry here directly changes what
  // the commands find under a rid.
  bridge::ResourceTable resources;
  bridge::HostCommandRegistry registry;

  void SetUp() override { register_image_commands(registry, resources, decoder); }

  // The rid of a good answer.
  std::uint64_t rid_of(const testing::Answer& answer) {
    // A non-fatal check, since the fatal kind can only be used in functions that return void.
    EXPECT_TRUE(answer.ok) << answer.text;
    // An error text is not JSON, so it must not reach the parser, which would throw. The 0 lets
    // the test go on and fail at its next comparison.
    return answer.ok ? json::parse(answer.text).get<std::uint64_t>() : 0;
  }
};

TEST_F(ImageFamily, ImagesAreHeldUnderARidWithTheirSizeAndBytes) {
  // Eight bytes are exactly 2 by 1 pixels of four bytes each.
  const json pixels = {1, 2, 3, 4, 5, 6, 7, 8};
  const auto made = rid_of(invoke(registry, "plugin:image|new", {{"rgba", pixels}, {"width", 2}, {"height", 1}}));
  // Answers are compared as text, so width has to come before height.
  EXPECT_EQ(invoke(registry, "plugin:image|size", {{"rid", made}}), good(R"({"width":2,"height":1})"));
  EXPECT_EQ(invoke(registry, "plugin:image|rgba", {{"rid", made}}), good("[1,2,3,4,5,6,7,8]"));

  // The fake decoder's format: the four letters, one byte of width, one of height, then the
  // pixels. Here that is 1 by 2, hence eight pixel bytes. The letters are chars, which the JSON
  // library stores as numbers, so the array holds only bytes.
  const json encoded = {'R', 'G', 'B', 'A', 1, 2, 9, 9, 9, 9, 0, 0, 0, 255};
  const auto decoded = rid_of(invoke(registry, "plugin:image|from_bytes", {{"bytes", encoded}}));
  // The first image is still held, so the second must get a rid of its own.
  EXPECT_NE(decoded, made);
  EXPECT_EQ(invoke(registry, "plugin:image|size", {{"rid", decoded}}), good(R"({"width":1,"height":2})"));
  EXPECT_EQ(invoke(registry, "plugin:image|rgba", {{"rid", decoded}}), good("[9,9,9,9,0,0,0,255]"));

  // The fake looks paths up in this map, so nothing is read from the disk.
  decoder.files["/tmp/dot.png"] = {'R', 'G', 'B', 'A', 1, 1, 7, 7, 7, 7};
  const auto read = rid_of(invoke(registry, "plugin:image|from_path", {{"path", "/tmp/dot.png"}}));
  EXPECT_EQ(invoke(registry, "plugin:image|rgba", {{"rid", read}}), good("[7,7,7,7]"));

  // Closing the resource releases the rid, and later calls treat it like one that was never given
  // out.
  ASSERT_TRUE(resources.close(made));
  EXPECT_EQ(invoke(registry, "plugin:image|size", {{"rid", made}}), bad("No image with that rid"));
}

TEST_F(ImageFamily, BadImagesAndArgumentsAreRejectedWithTheirTexts) {
  // The byte count must be width times height times four: 1 by 1 needs 4 bytes and gets 3, and 1
  // by 40000 needs 160000 and gets 4. An empty 0 by 0 image adds up but is refused too. A missing
  // `rgba` is reported as null found, unlike a missing width or height, which is named as a
  // missing key. The 2 by 2 picture promises 16 pixel bytes and carries one.
  const std::tuple<const char*, json, std::string> cases[] = {
      {"plugin:image|new",
       {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
       "The RGBA bytes do not match the width and height"},
      {"plugin:image|new",
       {{"rgba", json::array()}, {"width", 0}, {"height", 0}},
       "The RGBA bytes do not match the width and height"},
      {"plugin:image|new",
       {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 40000}},
       "The RGBA bytes do not match the width and height"},
      {"plugin:image|new",
       {{"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: expected an array of bytes, found null"},
      {"plugin:image|new",
       {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: every item must be a byte (0 to 255)"},
      {"plugin:image|new",
       {{"rgba", {1, 2, 3, -1}}, {"width", 1}, {"height", 1}},
       "invalid args `rgba` for command `plugin:image|new`: every item must be a byte (0 to 255)"},
      {"plugin:image|new",
       {{"rgba", {1, 2, 3, 4}}, {"height", 1}},
       "invalid args `width` for command `plugin:image|new`: command plugin:image|new missing required key width"},
      {"plugin:image|new",
       {{"rgba", {1, 2, 3, 4}}, {"width", 1}},
       "invalid args `height` for command `plugin:image|new`: command plugin:image|new missing required key height"},
      {"plugin:image|from_bytes",
       {{"bytes", "iVBORw0KGgo="}},
       "invalid args `bytes` for command `plugin:image|from_bytes`: expected an array of bytes, found a string"},
      {"plugin:image|from_bytes",
       {{"bytes", {0x89, 'P', 'N', 'G'}}},
       "Failed to decode image: Unrecognized image file format"},
      {"plugin:image|from_bytes",
       {{"bytes", {'R', 'G', 'B', 'A', 2, 2, 0}}},
       "Failed to decode image: Premature end of image data"},
      {"plugin:image|from_path", json::object(),
       "invalid args `path` for command `plugin:image|from_path`: command plugin:image|from_path missing required "
       "key path"},
      {"plugin:image|from_path",
       {{"path", "/tmp/none.png"}},
       "Failed to decode image: Failed to open file \u201c/tmp/none.png\u201d: No such file or directory"},
      {"plugin:image|rgba", json::object(),
       "invalid args `rid` for command `plugin:image|rgba`: command plugin:image|rgba missing required key rid"},
      {"plugin:image|size",
       {{"rid", "1"}},
       "invalid args `rid` for command `plugin:image|size`: expected a number, found a string"},
      {"plugin:image|size", {{"rid", -3}}, "No image with that rid"},
      {"plugin:image|rgba", {{"rid", 99}}, "No image with that rid"},
  };
  // A negative rid is still a number, so -3 passes the type check and simply finds no image, as
  // the unused 99 does.
  for (const auto& [command, args, error] : cases)
    EXPECT_EQ(invoke(registry, command, args), bad(error)) << command << " " << args.dump();
  // A resource of another kind under a rid is no image.
  const auto other = resources.add(std::string("not an image"));
  EXPECT_EQ(invoke(registry, "plugin:image|size", {{"rid", other}}), bad("No image with that rid"));
}

}  // namespace
}  // namespace quillspan::services
