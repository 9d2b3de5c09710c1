#include "overlay/display_list.h"

#include <cstdio>

namespace overlay {

namespace {

std::string box_text(const Box& box) {
  return std::to_string(box.left) + " " + std::to_string(box.top) + " " + std::to_string(box.right) + " " +
         std::to_string(box.bottom);
}

struct LineWriter {
  std::string& out;
  void operator()(const FillRect& op) const { out += "fill " + box_text(op.box) + " " + to_hex(op.color); }
  void operator()(const RoundRect& op) const {
    out += "box " + box_text(op.box) + " corner " + std::to_string(op.corner) + " pen " +
           std::to_string(op.pen_width) + " " + to_hex(op.pen) + " fill " + to_hex(op.fill);
  }
  void operator()(const TextLine& op) const {
    out += "text " + box_text(op.box) + " font " + std::to_string(op.font.height) + "/" +
           std::to_string(op.font.weight) + " " + to_hex(op.color) + " |" + op.text + "|";
  }
  void operator()(const Mascot& op) const {
    out += "mascot " + std::to_string(op.x) + " " + std::to_string(op.y) + " " + std::to_string(op.size);
  }
};

}  // namespace

std::string to_hex(Color color) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02X%02X%02X", color.r, color.g, color.b);
  return buffer;
}

std::string to_text(const DisplayList& list) {
  std::string out;
  for (const auto& op : list.ops) {
    std::visit(LineWriter{out}, op);
    out += '\n';
  }
  return out;
}

}  // namespace overlay
