#include "cli/canon_complex.h"

namespace canon {

struct ComplexRenderer::State {
  jet::Database& db;
  uint32_t tablePage;
};

ComplexRenderer::ComplexRenderer(jet::Database& db, uint32_t tablePage)
    : state_(std::make_unique<State>(State{db, tablePage})) {}
ComplexRenderer::~ComplexRenderer() = default;

std::string ComplexRenderer::render(const jet::format::ColumnDef&, const jet::Value& cell) {
  if (jet::isNull(cell)) return "null";
  throw jet::Error(jet::ErrorKind::Unsupported, "complex columns are not read yet");
}

}  // namespace canon
