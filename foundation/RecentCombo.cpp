#include "foundation/RecentCombo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

namespace {

// Holds what the operator types, pastes or drops to a number of units, and nothing else: a
// text that code puts in the field (a path from a file dialog, an item of the list) reaches
// it whole. A line edit's own maximum length would cut that text too.
class TypingLimit : public QValidator {
public:
    TypingLimit(QLineEdit* edit, int limit) : QValidator(edit), m_edit(edit), m_limit(limit)
    {
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!typed())
                m_givenLength = m_edit->text().size();
        });
    }

    int limit() const { return m_limit; }

    State validate(QString& input, int& pos) const override
    {
        // Up to the limit, or up to the length of what code last put there: deleting from a
        // long text and undoing that deletion stay possible.
        const qsizetype room = std::max<qsizetype>(m_limit, m_givenLength);
        if (!typed() || input.size() <= room)
            return Acceptable;
        // What was just put in ends at the cursor: its tail goes, as a maximum length cuts it.
        const qsizetype excess = input.size() - room;
        const qsizetype from = std::max<qsizetype>(0, pos - excess);
        input.remove(from, pos - from);
        pos = static_cast<int>(from);
        if (input.size() > room)
            input.truncate(room);
        return Acceptable;
    }

private:
    // Setting the text from code clears the field's undo history; what the operator puts in
    // is recorded there.
    bool typed() const { return m_edit->isUndoAvailable(); }

    QLineEdit* m_edit;
    int m_limit;
    qsizetype m_givenLength = 0;
};

} // namespace

RecentCombo::RecentCombo(QComboBox* box, std::shared_ptr<CPersist> list, Options options)
    : QObject(box), m_box(box), m_list(std::move(list)), m_options(options)
{
    m_box->setEditable(true);
    m_box->setInsertPolicy(QComboBox::NoInsert);
    // Qt selects an item that matches the typed text when editing ends (Enter, focus
    // leaving) and reports it as the operator's choice; typing is never a choice here.
    QObject::disconnect(m_box->lineEdit(), &QLineEdit::editingFinished, m_box, nullptr);
    m_box->setCompleter(nullptr);
    if (m_options.textLimit > 0)
        m_box->lineEdit()->setValidator(new TypingLimit(m_box->lineEdit(), m_options.textLimit));

    // Every choice the operator makes arrives as an input event to one of these; the edit
    // text is noted before the event is handled, so it is the text before the choice.
    m_box->installEventFilter(this);
    m_box->lineEdit()->installEventFilter(this);
    m_box->view()->installEventFilter(this);
    m_box->view()->viewport()->installEventFilter(this);
    m_textBeforeInput = m_box->currentText();
    connect(m_box, &QComboBox::activated, this, &RecentCombo::onActivated);
}

RecentCombo::RecentCombo(QComboBox* box, const QString& section, PersistShape shape, Options options)
    : RecentCombo(box, std::make_shared<CPersist>(section, shape), options)
{
}

RecentCombo::~RecentCombo() = default;

int RecentCombo::typingLimit(const QComboBox* box)
{
    const QLineEdit* edit = box ? box->lineEdit() : nullptr;
    const auto* limit = edit ? dynamic_cast<const TypingLimit*>(edit->validator()) : nullptr;
    return limit ? limit->limit() : 0;
}

bool RecentCombo::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        m_textBeforeInput = m_box->currentText();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void RecentCombo::onActivated()
{
    const QString before = m_textBeforeInput;
    m_textBeforeInput = m_box->currentText();
    emit picked(before);
}

void RecentCombo::fill()
{
    for (const QString& entry : m_list->entries())
        addToBox(entry);
}

bool RecentCombo::isListed(const QString& text, Search search) const
{
    if (text.isEmpty())
        return false;
    for (int i = 0; i < m_box->count(); ++i) {
        const QString item = m_box->itemText(i);
        const bool match = search == Search::Prefix ? item.startsWith(text, Qt::CaseInsensitive)
                                                    : item.compare(text, Qt::CaseInsensitive) == 0;
        if (match)
            return true;
    }
    return false;
}

int RecentCombo::addToBox(const QString& text)
{
    // Adding must not disturb the selection or what the operator sees in the edit field
    // (Qt would select the first item put into an empty box).
    const QString shown = m_box->currentText();
    const bool hadSelection = m_box->currentIndex() >= 0;
    int index = m_box->count();
    if (m_options.sorted) {
        index = 0;
        while (index < m_box->count() && m_box->itemText(index).compare(text, Qt::CaseInsensitive) <= 0)
            ++index;
    }
    m_box->insertItem(index, text);
    if (!hadSelection && m_box->currentIndex() >= 0)
        m_box->setCurrentIndex(-1);
    if (m_box->currentText() != shown)
        m_box->setEditText(shown);
    return index;
}

bool RecentCombo::remember(const QString& text, Search search)
{
    if (text.isEmpty() || isListed(text, search))
        return false;
    addToBox(text);
    m_list->AddItem(text);
    return true;
}
