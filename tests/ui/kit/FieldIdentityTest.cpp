/*
 * Checks how a field is turned into a string identity and found again by it, also after its form
 * has been rebuilt. Forms are built with two rows sharing an object name, a field with only an
 * explicit identity and one with only an object name. One test reads identities while a namesake
 * appears and disappears; the other takes an identity from an old form and looks it up once a new
 * form has replaced it.
 */
#include "FieldIdentity.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace tavlen::ui {
namespace {

// A form of two rows whose name fields share their object name, as the rows of a list do, and a field of a name of its
// own, shown in a window.
struct Form
{
    explicit Form(const QString& rowPrefix)
    {
        auto* layout = new QVBoxLayout(&window);
        for (const QString& row : {QStringLiteral("first"), QStringLiteral("second")}) {
            auto* name = new QLineEdit(&window);
            name->setObjectName(QStringLiteral("rowName"));
            // The explicit identity is what tells the rows apart: with the prefix "row " the
            // second becomes "row second name".
            setFieldIdentity(name, rowPrefix + row + QStringLiteral(" name"));
            layout->addWidget(name);
            names.push_back(name);
        }
        unnamed = new QComboBox(&window);
        setFieldIdentity(unnamed, QStringLiteral("unit"));
        layout->addWidget(unnamed);
        single = new QLineEdit(&window);
        single->setObjectName(QStringLiteral("amount"));
        layout->addWidget(single);
    }

    // Parent of the fields below, which it deletes; the pointers are valid only as long as this
    // widget.
    QWidget window;
    std::vector<QLineEdit*> names;
    QComboBox* unnamed;
    QLineEdit* single;
};

TEST(FieldIdentityTest, aFieldIsKnownByWhatItEditsAndByANameOnlyWhereNoOtherShownWidgetHasIt)
{
    Form form(QStringLiteral("row "));
    form.window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.window));

    EXPECT_EQ(fieldIdentity(form.names[1], &form.window), QStringLiteral("row second name"));
    EXPECT_EQ(fieldIdentity(form.unnamed, &form.window), QStringLiteral("unit"));
    EXPECT_EQ(fieldIdentity(form.single, &form.window), QStringLiteral("amount"));
    auto* namesake = new QLineEdit(&form.window);
    namesake->setObjectName(QStringLiteral("amount"));
    // A child added to a window already on screen stays hidden until shown, and a hidden namesake
    // would not make the name ambiguous.
    namesake->show();
    EXPECT_EQ(fieldIdentity(form.single, &form.window), QString()) << "a name two shown fields have tells neither";
    namesake->hide();
    EXPECT_EQ(fieldIdentity(form.single, &form.window), QStringLiteral("amount"));
}

TEST(FieldIdentityTest, aFormBuiltAnewGivesTheSameFieldAgainNotTheOneWaitingToBeDeleted)
{
    // Declared before both forms so that it is destroyed after them. Their windows become its
    // children but are members of Form, and must detach themselves before this parent would delete
    // them.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto old = std::make_unique<Form>(QStringLiteral("row "));
    layout->addWidget(&old->window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QString second = fieldIdentity(old->names[1], &window);

    // The new form, with the first row gone; the old one hidden until it is deleted.
    old->window.hide();
    Form anew(QStringLiteral("row "));
    // Hidden explicitly, so showing the form's window below does not bring it back.
    anew.names[0]->hide();
    layout->addWidget(&anew.window);
    anew.window.show();

    // The old form's second field has the same identity but is hidden, so only the new one may be
    // found.
    EXPECT_EQ(findFieldByIdentity(&window, second), anew.names[1]);
    EXPECT_EQ(findFieldByIdentity(&window, QStringLiteral("row first name")), nullptr) << "a hidden field is none";
    EXPECT_EQ(findFieldByIdentity(&window, QStringLiteral("unit")), anew.unnamed);
    EXPECT_EQ(findFieldByIdentity(&window, QStringLiteral("amount")), anew.single);
    EXPECT_EQ(findFieldByIdentity(&window, QString()), nullptr);
    // Just one shown field has this object name here, so the null result comes from its explicit
    // identity, not from a shared name.
    EXPECT_EQ(findFieldByIdentity(&window, QStringLiteral("rowName")), nullptr)
        << "the name of fields that have an identity of their own is none";
}

} // namespace
} // namespace tavlen::ui
