// Settings ▸ Register Fields...: the chip's fields set in their window reach the words every
// send and update sends, the settings' fields are the main window's controls and follow them
// both ways, the plan's fields are shown only, a settings file's [fields] start the window with
// them, and register sets go out to files and come back in.

#include "app/registerfieldswindow.h"
#include "app/windowfixture.h"
#include "cli/Cli.h"
#include "settings/RegisterFile.h"
#include "settings/SettingsFile.h"
#include "support/DecodeWords.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <sstream>

namespace {

// Drives the main window and the register fields window together and checks that both, the files
// and the words sent agree. The tests turn editors by key presses and then compare the words the
// form would send, or those decoded from the link's record, as hex. That record keeps growing, so
// a test clears it before the command it wants to look at. File dialogs are answered by a chooser
// set on the fields window beforehand, and message boxes are collected, so a test can take them
// and show that there was one report or none.
QString hexOf(const std::string& bits)
{
    // Reads the bits in base 2 and pads to six hex digits, enough for a 24-bit word:
    // 000000000000001100100000 becomes "000320". The shorter words of the LMX2326 are padded to
    // the same width. The number is written with small letters, so toUpper is needed to match the
    // words in the tables.
    return QStringLiteral("%1")
        .arg(std::stoul(bits, nullptr, 2), 6, 16, QLatin1Char('0'))
        .toUpper();
}

// Keeps the order of the words, which matters because the tests compare whole lists and so check
// the order of sending too.
QStringList hexOf(const std::vector<std::string>& words)
{
    QStringList hex;
    for (const std::string& word : words)
        hex << hexOf(word);
    return hex;
}

// A field's editor's value: the index of its list of meanings, or its number.
int valueOf(QWidget* control)
{
    // qobject_cast gives null for a control of another class, so the kinds are tried in turn. What
    // is neither a list nor a number must be a check box. Its 0 or 1 can be compared with a list's
    // index, which the fastlock row needs: a check box on the main window, a list in the fields
    // window.
    if (auto* list = qobject_cast<QComboBox*>(control))
        return list->currentIndex();
    if (auto* number = qobject_cast<QSpinBox*>(control))
        return number->value();
    return qobject_cast<QCheckBox*>(control)->isChecked() ? 1 : 0;
}

} // namespace

class TestRegisterFieldsWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> w;
    // One directory serves all tests of the class, unlike the window, and it is removed with the
    // class. Names such as "bad" are used again by later rows.
    QTemporaryDir dir;

    // Opens the window the way a user does, through its menu action. The tests call it before they
    // look up an editor or set the answer to a file dialog.
    RegisterFieldsWindow* openFieldsWindow()
    {
        w->get<QAction>("mnuRegisterFields")->trigger();
        auto* window = w->get<RegisterFieldsWindow>("frmRegisterFields");
        // Ends the program with qFatal because QVERIFY can't be used here: on failure it returns
        // without a value, and this function returns a pointer.
        if (!QTest::qWaitForWindowActive(window))
            qFatal("the register fields window didn't open");
        return window;
    }

    // The words the window has sent since the link's record was last cleared, as hex.
    QStringList sentWords() const { return hexOf(decodeWords(w->link.events(), 0x378)); }

    // Presses a key in a control of either window, which takes the focus first.
    static void press(QWidget* control, Qt::Key key)
    {
        // Two windows are open and keys go to the one that is active. Activation is only a request
        // to the window system, so it has to be waited for before the focus is set and the key is
        // sent.
        control->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(control->window()));
        control->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(control, key);
    }

    // The value column of a field in the tree, by its latch's and its own name.
    QString shownValue(const QString& latch, const QString& field) const
    {
        // Latches are the top-level items and fields their children. Column 0 holds the names and
        // column 2 the value. The latch must match as well as the field.
        auto* tree = w->get<QTreeWidget>("tvwRegisterFields");
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* heading = tree->topLevelItem(i);
            if (heading->text(0) != latch)
                continue;
            for (int j = 0; j < heading->childCount(); ++j)
                if (heading->child(j)->text(0) == field)
                    return heading->child(j)->text(2);
        }
        // A missing field comes back as a text and not as a failure, so the comparison in the test
        // fails and shows which name wasn't found.
        return QStringLiteral("no field %1 of %2").arg(field, latch);
    }

    // Replaces a file of the same name, since WriteOnly alone truncates it. The size is compared
    // because write returns -1 on failure and may write less than asked. The file is closed as the
    // function returns, so the content is there for the reader.
    QString writeFile(const char* name, const QByteArray& content)
    {
        QString path = dir.filePath(QString::fromLatin1(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("can't write %s", qPrintable(path));
        return path;
    }

    // Answers the next file dialog with a file and one of its filters.
    // The file the next Export... or Import... takes, as if chosen in the file dialog; JSON
    // for an export when the filter says so.
    void answerFileDialog(const QString& path, const QString& filter = {})
    {
        // The function keeps its own copies of path and filter, because it is called only after
        // this one has returned. Imports pass no filter and so answer "not JSON" even for a JSON
        // file: the import has to tell the format by itself.
        w->get<RegisterFieldsWindow>("frmRegisterFields")->setFileChooser([path, filter](bool) {
            return RegisterFieldsWindow::ChosenFile{path, filter.startsWith("JSON")};
        });
    }

private slots:
    // Runs before every test function and every data row, so each starts with a new window and a
    // link of its own. No choice of chip or field carries over.
    void init()
    {
        w = std::make_unique<WindowFixture>();
        QVERIFY(w->start());
    }

    void cleanup() { w.reset(); }

    void aFieldSetInTheWindowReachesTheWordsSent_data()
    {
        QTest::addColumn<int>("chip");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<int>("times");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("changed"); // the words that differ, old -> new
        // Three steps down the list take the field from 1 to 4: 93 is 1001 0011 and C3 is 1100
        // 0011, so the three bits above the lowest four go from 001 to 100. The LMX2326 row
        // changes the same bits.
        QTest::newRow("ADF4110 family: Muxout control to the R divider output")
            << 0 << "initialization latch: Muxout control" << Qt::Key_Down << 3 << "btnSendLatches"
            << QStringList{"5FF893", "5FF8C3"};
        // This editor holds a number, so Up raises it from 0 to 1, which sets bit 18: 000320
        // becomes 040320.
        QTest::newRow("ADF4110 family: Test mode bits, a number")
            << 0 << "reference latch: Test mode bits" << Qt::Key_Up << 1 << "btnSendLatches"
            << QStringList{"000320", "040320"};
        // This editor is a list, where Up goes to the entry before: from 1 to 0, which clears bit
        // 21, so 23A921 becomes 03A921.
        QTest::newRow("ADF4110 family: CP gain, in the update's N word")
            << 0 << "N counter latch: CP gain" << Qt::Key_Up << 1 << "btnUpdateFrequency"
            << QStringList{"23A921", "03A921"};
        QTest::newRow("LMX2326: Fo/LD to the R divider output")
            << 1 << "initialization latch: Fo/LD" << Qt::Key_Down << 3 << "btnSendLatches"
            << QStringList{"00F293", "00F2C3"};
    }

    void aFieldSetInTheWindowReachesTheWordsSent()
    {
        QFETCH(int, chip);
        QFETCH(QString, editor);
        QFETCH(Qt::Key, key);
        QFETCH(int, times);
        QFETCH(QString, command);
        QFETCH(QStringList, changed);
        QVERIFY(w->chooseChip(chip));
        w->click("btnSendLatches");
        QStringList before = sentWords();
        // An update sends what the full send does without its first two words, so those are
        // dropped from the list to compare with.
        if (command == QLatin1String("btnUpdateFrequency"))
            before = before.mid(2);
        // Without this check a wrong table entry would make indexOf return -1 below, which is no
        // valid place for replace.
        QVERIFY(before.contains(changed[0]));

        openFieldsWindow();
        auto* control = w->get(qPrintable(editor));
        for (int i = 0; i < times; ++i)
            press(control, key);
        w->link.clear();
        w->click(qPrintable(command));
        QStringList expected = before;
        // Exactly one word may differ. The others must be the same and in the same order, so a
        // field that leaked into another latch would fail here.
        expected.replace(before.indexOf(changed[0]), changed[1]);
        QCOMPARE(sentWords(), expected);

        // Another chip clears the choice: back on this one, the words are the chip's own.
        QVERIFY(w->chooseChip(chip == 0 ? 1 : 0));
        QVERIFY(w->chooseChip(chip));
        QVERIFY(w->form.registerFields().empty());
        w->link.clear();
        // The full send comes first, as it did for the words in "before", and its record is
        // dropped. Only the command of the row is compared.
        w->click("btnSendLatches");
        w->link.clear();
        w->click(qPrintable(command));
        QCOMPARE(sentWords(), before);
        QVERIFY(w->boxes.take().empty());
    }

    void aSettingChangedOnEitherWindowShowsOnTheOther_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("editor");
        QTest::addColumn<Qt::Key>("mainKey");
        QTest::addColumn<int>("afterMain");
        QTest::addColumn<Qt::Key>("fieldsKey");
        QTest::addColumn<int>("afterFields");
        // Up means opposite things in the two windows. On the main window it moves the list from 7
        // to 6. In the fields window the currents are numbers, so Down gives 5 here, and Up gives
        // 7 in the next row.
        QTest::newRow("charge-pump current 1")
            << "cboBasicCPCurrent1"
            << "initialization latch: Current setting 1" << Qt::Key_Up << 6 << Qt::Key_Down << 5;
        QTest::newRow("charge-pump current 2")
            << "cboBasicCPCurrent2"
            << "initialization latch: Current setting 2" << Qt::Key_Up << 6 << Qt::Key_Up << 7;
        QTest::newRow("anti-backlash width")
            << "cboBasicAntiBackSlash"
            << "reference latch: Anti-backlash width" << Qt::Key_Down << 1 << Qt::Key_Down << 2;
        QTest::newRow("fastlock") << "chkBasicFastlock"
                                  << "initialization latch: Fastlock enable" << Qt::Key_Space << 1
                                  << Qt::Key_Up << 0;
    }

    void aSettingChangedOnEitherWindowShowsOnTheOther()
    {
        QFETCH(QString, control);
        QFETCH(QString, editor);
        QFETCH(Qt::Key, mainKey);
        QFETCH(int, afterMain);
        QFETCH(Qt::Key, fieldsKey);
        QFETCH(int, afterFields);
        QVERIFY(w->chooseChip(0));
        openFieldsWindow();
        QWidget* onMain = w->get(qPrintable(control));
        QWidget* onFields = w->get(qPrintable(editor));
        QCOMPARE(valueOf(onFields), valueOf(onMain));

        // One key in each window, so that each is once the source of the change and once the one
        // that follows. The value is read in both after each key.
        press(onMain, mainKey);
        QCOMPARE(valueOf(onMain), afterMain);
        QCOMPARE(valueOf(onFields), afterMain);

        press(onFields, fieldsKey);
        QCOMPARE(valueOf(onFields), afterFields);
        QCOMPARE(valueOf(onMain), afterFields);
        // A setting is the control's alone: nothing is chosen by name for it.
        QVERIFY(w->form.registerFields().empty());
        QVERIFY(w->boxes.take().empty());
    }

    void thePlansFieldsAreShownOnly_data()
    {
        QTest::addColumn<int>("chip");
        QTest::newRow("ADF4110 family") << 0;
        QTest::newRow("LMX2326") << 1;
    }

    void thePlansFieldsAreShownOnly()
    {
        QFETCH(int, chip);
        QVERIFY(w->chooseChip(chip));
        auto* window = openFieldsWindow();
        const Chips::ChipRow& row = *Chips::atListIndex(chip);
        for (const Chips::LatchRow& latch : row.latches)
            for (const RegisterMap::FieldLayout& field : latch.layout->fields) {
                // Looks the editor up by the name built from latch and field, in the style of
                // "reference latch: Test mode bits". findChild gives null when there is none, and
                // for a field of the plan that is the expected result.
                QWidget* editor = window->findChild<QWidget*>(
                    RegisterFieldsWindow::editorName(latch.layout->latch, field.name));
                if (field.role == RegisterMap::Role::Plan)
                    QVERIFY2(!editor, field.name.data());
                // Only the roles Plan and Fixed are checked in this loop. A field of another role
                // passes without a check.
                if (field.role == RegisterMap::Role::Fixed)
                    QVERIFY2(editor && editor->isEnabled(), field.name.data());
            }

        // They show the plan's values as it changes them.
        w->showPage("tbsPageAdvanced");
        w->enter("edtAdvRefDivision", "100");
        w->enter("edtAdvTotalDivide", "400");
        // The first letter picks the latch: the R counter is in the reference latch, B and A are
        // in the N counter latch. The A counter is never entered here, so its row compares
        // whatever the main window shows.
        for (const auto& [field, name] : {std::pair{"R counter", "edtAdvRefDivision"},
                                          std::pair{"B counter", "edtAdvTotalDivide"},
                                          std::pair{"A counter", "edAdvNumDivide"}})
            QCOMPARE(shownValue(field[0] == 'R' ? "Reference latch" : "N counter latch", field),
                     w->text(name));
        // The loop compares one window with the other, so it would pass if neither had taken the
        // entry. This ties the R counter to the number typed.
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("100"));
        QVERIFY(w->boxes.take().empty());
    }

    void aSettingsFilesFieldsStartTheWindowWithThem()
    {
        const QString file = writeFile("lab.toml", "chip = \"adf4113\"\noutput = \"760\"\n"
                                                   "[fields]\n\"Muxout control\" = \"R divider "
                                                   "output\"\n\"CP gain\" = 0\n");
        std::ostringstream out;
        std::ostringstream err;
        // The command line program turns the same file into words first. Its output is read back
        // as a register file and gives the words the window has to match.
        QCOMPARE(Cli::run({"words", "--settings", file.toStdString(), "--format", "hex"}, out, err),
                 0);
        const Chips::ChipRow* chip = Chips::find("adf4113");
        const QStringList cliWords = hexOf(RegisterFile::read(out.str(), "words", chip));

        w->form.startWithSettings(Settings::load(file.toStdString(), {}));
        openFieldsWindow();
        // Index 4 is the R divider output, the same entry that three steps down from 1 reach in
        // the first test.
        QCOMPARE(valueOf(w->get("initialization latch: Muxout control")), 4);
        QCOMPARE(valueOf(w->get("N counter latch: CP gain")), 0);
        // Checked twice: the words the form would send, and then the words that really went out
        // over the link.
        QCOMPARE(hexOf(w->form.wordsToSend()), cliWords);
        w->click("btnSendLatches");
        QCOMPARE(sentWords(), cliWords);
        QVERIFY(w->boxes.take().empty());
    }

    void anExportedSetImportsBackToTheSameWords_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::newRow("hex") << "Hex words (*.hex *.txt)"
                             << "set.hex";
        QTest::newRow("JSON") << "JSON (*.json)"
                              << "set.json";
    }

    void anExportedSetImportsBackToTheSameWords()
    {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QVERIFY(w->chooseChip(0));
        w->showPage("tbsPageAdvanced");
        w->enter("edtAdvRefDivision", "100");
        w->enter("edtAdvTotalDivide", "400");
        w->enter("edAdvNumDivide", "5");
        openFieldsWindow();
        // Five fields are changed in two ways. Muxout control and Lock detect precision are
        // choices by name, while the current, the anti-backlash width and fastlock are settings
        // and move the main window's controls. That is why two choices are counted after the
        // import, not five.
        press(w->get("initialization latch: Muxout control"), Qt::Key_Down);
        press(w->get("reference latch: Lock detect precision"), Qt::Key_Down);
        press(w->get("initialization latch: Current setting 1"), Qt::Key_Down);
        press(w->get("reference latch: Anti-backlash width"), Qt::Key_Down);
        press(w->get("initialization latch: Fastlock enable"), Qt::Key_Down);
        const std::vector<std::string> exported = w->form.wordsToSend();

        const QString path = dir.filePath(name);
        answerFileDialog(path, filter);
        w->click("btnRegisterExport");
        // Reads the file without the window, so a mistake that the export and the import both made
        // alike would still show.
        QCOMPARE(hexOf(RegisterFile::readFile(path.toStdString(), Chips::atListIndex(0))),
                 hexOf(exported));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // A JSON file starts with a brace and a hex file doesn't, which shows that the chosen
        // filter decided the format.
        QCOMPARE(written.readAll().startsWith('{'), name.endsWith(".json"));

        // Another chip and back: the window starts over, and the file brings the set back.
        QVERIFY(w->chooseChip(1));
        QVERIFY(w->chooseChip(0));
        // Makes sure that changing the chip really reset the words. Otherwise the comparison after
        // the import would hold even if the import did nothing.
        QVERIFY(hexOf(w->form.wordsToSend()) != hexOf(exported));
        answerFileDialog(path);
        w->click("btnRegisterImport");
        QCOMPARE(hexOf(w->form.wordsToSend()), hexOf(exported));
        QCOMPARE(w->text("edtAdvRefDivision"), QStringLiteral("100"));
        QCOMPARE(w->text("edtAdvTotalDivide"), QStringLiteral("400"));
        QCOMPARE(w->text("edAdvNumDivide"), QStringLiteral("5"));
        // The editor is a number, so one step down took the current from 7 to 6, and the import
        // has to bring it back to the main window's list.
        QCOMPARE(w->get<QComboBox>("cboBasicCPCurrent1")->currentText(), QStringLiteral("6"));
        QVERIFY(w->get<QCheckBox>("chkBasicFastlock")->isChecked());
        QCOMPARE(w->form.registerFields().size(), std::size_t{2});
        QVERIFY(w->boxes.take().empty());
    }

    void aFieldOfTheFileTheWindowCantSetIsNamed()
    {
        QVERIFY(w->chooseChip(1));
        openFieldsWindow();
        // The LMX2326's start word with Fo/LD at the R divider output and the time-out counter,
        // which the fastlock count sets through thresholds, at 0.
        const QString path = writeFile("lmx.hex", "0x0002C3\n");
        answerFileDialog(path);
        w->click("btnRegisterImport");
        // The box may come up after the click has returned, so this keeps events running until it
        // is there. It looks at the list without emptying it, and take does that on the next line.
        QTRY_COMPARE(w->boxes.shown.size(), std::size_t{1});
        const MessageBoxes::Shown box = w->boxes.take().front();
        // Information and not Critical: the import went through, and the box only names what was
        // left out. The text ends with a single field, so nothing else was left out after it.
        QCOMPARE(box.icon, QMessageBox::Information);
        QVERIFY2(box.text.endsWith(":\nInitialization latch: Timeout counter 0"),
                 qPrintable(box.text));
        QCOMPARE(w->form.registerFields(),
                 std::vector<FieldChoice>({{RegisterMap::Latch::Initialization, "Fo/LD", 4}}));
        // The file's word is 0002C3. Its Fo/LD value of 4 is taken over, while the time-out
        // counter keeps the F it had, which gives 00F2C3.
        QCOMPARE(hexOf(w->form.wordsToSend()).front(), QStringLiteral("00F2C3"));
    }

    // A set exported for the LMX2326 is refused by the ADF4110 family's window, hex as JSON:
    // its 21-bit words would otherwise read as 24-bit words of other fields.
    void aSetOfAnotherChipIsRefused_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("name");
        QTest::newRow("hex") << "Hex words (*.hex *.txt)"
                             << "lmx.hex";
        QTest::newRow("JSON") << "JSON (*.json)"
                              << "lmx.json";
    }

    void aSetOfAnotherChipIsRefused()
    {
        QFETCH(QString, filter);
        QFETCH(QString, name);
        QVERIFY(w->chooseChip(1));
        openFieldsWindow();
        const QString path = dir.filePath(name);
        answerFileDialog(path, filter);
        w->click("btnRegisterExport");

        QVERIFY(w->chooseChip(0));
        // Taken after the change of chip, so these are the words of the ADF4110 family that the
        // refused import must leave alone.
        const std::vector<std::string> before = w->form.wordsToSend();
        answerFileDialog(path);
        w->click("btnRegisterImport");
        QTRY_COMPARE(w->boxes.shown.size(), std::size_t{1});
        const MessageBoxes::Shown box = w->boxes.take().front();
        QCOMPARE(box.icon, QMessageBox::Critical);
        // The message must name the chip the set belongs to, for a hex file too, so an exported
        // hex file has to carry the chip beside its words.
        QVERIFY2(box.text.contains("lmx2326"), qPrintable(box.text));
        QCOMPARE(w->form.wordsToSend(), before);
    }

    void aFileThatCantBeReadShowsWhyAndChangesNothing_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("an empty file") << QByteArray() << "holds no register word";
        QTest::newRow("comments alone")
            << QByteArray("# nothing yet\n\n") << "holds no register word";
        // The lines before and after the bad one are good words. One bad line refuses the whole
        // file, and the message gives its number, counted from 1.
        QTest::newRow("a line that is no word") << QByteArray("0x5FF8C3\nnonsense\n0x000321\n")
                                                << "bad:2: 'nonsense' is no register word";
        QTest::newRow("broken JSON") << QByteArray("{\"words\": [") << "bad: this is not JSON";
    }

    void aFileThatCantBeReadShowsWhyAndChangesNothing()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QVERIFY(w->chooseChip(0));
        openFieldsWindow();
        // Makes a choice first, so that "nothing changed" means a choice was kept. With no choice
        // made, an import that cleared them all would pass as well.
        press(w->get("initialization latch: Muxout control"), Qt::Key_Up);
        const std::vector<std::string> before = w->form.wordsToSend();
        const std::vector<FieldChoice> chosen = w->form.registerFields();

        const QString path = writeFile("bad", content);
        answerFileDialog(path);
        w->click("btnRegisterImport");
        QTRY_COMPARE(w->boxes.shown.size(), std::size_t{1});
        const MessageBoxes::Shown box = w->boxes.take().front();
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY2(box.text.contains(message), qPrintable(box.text));
        // Both are compared: the words show what would be sent, the choices show that the window
        // still remembers why.
        QCOMPARE(w->form.wordsToSend(), before);
        QCOMPARE(w->form.registerFields(), chosen);
    }
};

// Supplies main and runs the private slots of the class as tests. The class with Q_OBJECT is
// declared in this source file, so its generated moc code has to be included here, after the
// class.
QTEST_MAIN(TestRegisterFieldsWindow)
#include "test_register_fields_window.moc"
