# The categories sheet: its rules and view-model, and its views.
moxiwell_sources(
  category_rules.h category_rules.cpp
  categories_sheet_model.h categories_sheet_model.cpp
)
moxiwell_qml(
  CategoryBadge.qml
  CategoryAddRow.qml
  CategoryRow.qml
  CategoryColorRow.qml
  CategoryIconGrid.qml
  CategoryEditor.qml
  CategoriesSheet.qml
)
