// Small helpers the pages use to make their controls: designer names as object names,
// positions in twips, Arial bold.
#pragma once
#include <QListWidget>
#include <QPushButton>
#include <QRect>

#include "shell/looks.h"

namespace pages {

inline QPushButton* makeButton(QWidget* parent, const char* name, const char* caption, QRect where) {
  auto* b = new QPushButton(QString::fromLatin1(caption), parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setFont(shell::arialBold(11.25));
  b->setGeometry(where);
  return b;
}

// A single-selection, unsorted list box.
inline QListWidget* makeList(QWidget* parent, const char* name, QRect where) {
  auto* l = new QListWidget(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setSelectionMode(QAbstractItemView::SingleSelection);
  l->setSortingEnabled(false);
  l->setGeometry(where);
  return l;
}

}  // namespace pages
