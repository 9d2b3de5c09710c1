/*
 * Supplies default settings and moves a configuration between its struct and a JSON file. Loading
 * reads the text and parses it; saving renders the whole text before replacing the file. Failures
 * come back as error results, with the failing stage put in front of the underlying message.
 */
#include "config/config.h"

#include "base/json_fields.h"
#include "base/utf8_path.h"
#include "config/replace_file.h"

namespace config {

std::string default_band() { return "normal"; }

std::vector<CardRegion> default_card_regions_4() {
  // The first number steps by 0.205 and is symmetric about zero, while the other three are the
  // same in every entry; a change to the layout has to keep the four consistent.
  return {
      {"card1", -0.3075f, 0.392f, 0.155f, 0.044f},
      {"card2", -0.1025f, 0.392f, 0.155f, 0.044f},
      {"card3", 0.1025f, 0.392f, 0.155f, 0.044f},
      {"card4", 0.3075f, 0.392f, 0.155f, 0.044f},
  };
}

void read_json(base::json::Reader& reader, CardRegion& region) {
  base::json::read_fields(reader, "CardRegion", region, base::json::RecordForm::ObjectOnly);
}

void read_json(base::json::Reader& reader, Config& config) {
  base::json::read_fields(reader, "Config", config, base::json::RecordForm::ObjectOnly);
}

base::Result<Config> parse_config(std::string_view text) { return base::json::parse<Config>(text); }

base::Result<std::string> render_config(const Config& config) {
  // JSON has no notation for NaN or infinity, so such a value is refused by field name before
  // anything is written.
  if (auto key = base::json::first_non_finite_field(config)) return base::err("`" + *key + "` is not a finite number");
  base::JsonWriter w(base::JsonWriter::Style::Pretty);
  base::json::write_fields(w, config);
  return w.take();
}

base::Result<Config> Config::load(const std::filesystem::path& path) {
  auto text = base::json::read_utf8_file(path);
  if (!text) return base::err("无法读取配置文件 " + base::path_to_utf8(path) + ": " + text.error());
  auto parsed = parse_config(*text);
  if (!parsed) return base::err("解析配置文件失败: " + parsed.error());
  return parsed;
}

base::Result<void> Config::save(const std::filesystem::path& path) const {
  auto text = render_config(*this);
  // Returning here leaves the existing file untouched when the configuration cannot be rendered.
  if (!text) return base::err("序列化配置失败: " + text.error());
  auto written = replace_file_contents(path, *text);
  if (!written) return base::err("保存配置失败: " + written.error());
  return {};
}

}  // namespace config
