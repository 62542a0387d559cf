#pragma once

#include <QString>
#include <concepts>
#include <memory>
#include <typeinfo>

namespace velto {

// A value type that can travel as an Error: it knows the text shown to the user and compares
// by value.
// (The requirements are checked in this order so that wrappers such as std::expected, which ask
// whether they convert to Error, fail at the first one instead of asking back.)
template <class D>
concept ErrorDomain = requires(const D& d) {
  { d.description() } -> std::convertible_to<QString>;
}
&&requires(const D& d) {
  { d == d } -> std::convertible_to<bool>;
}
&&std::copy_constructible<D>;

// The one error of the system. It carries a value of its domain (a backend error, an account
// error, a transport or decoding failure, ...) unchanged, so callers can ask for the domain they
// handle with as<D>() and show everything else by its description().
class Error {
 public:
  template <ErrorDomain D>
  Error(D domain) : impl_(std::make_shared<const Model<D>>(std::move(domain))) {}  // NOLINT

  QString description() const { return impl_->description(); }
  // The error written out as a value, for developers: the domain's own form where it has one
  // (`BackendAPIError.unexpectedStatusCode(418)`), else its description.
  QString debugDescription() const { return impl_->debugDescription(); }

  template <ErrorDomain D>
  const D* as() const {
    auto* model = dynamic_cast<const Model<D>*>(impl_.get());
    return model ? &model->value : nullptr;
  }

  template <ErrorDomain D>
  bool is() const {
    return as<D>() != nullptr;
  }

  friend bool operator==(const Error& a, const Error& b) { return a.impl_->equals(*b.impl_); }

 private:
  struct Concept {
    virtual ~Concept() = default;
    virtual QString description() const = 0;
    virtual QString debugDescription() const = 0;
    virtual bool equals(const Concept& other) const = 0;
  };

  template <class D>
  struct Model final : Concept {
    explicit Model(D v) : value(std::move(v)) {}
    QString description() const override { return value.description(); }
    QString debugDescription() const override {
      if constexpr (requires {
                      { value.debugDescription() } -> std::convertible_to<QString>;
                    }) {
        return value.debugDescription();
      } else {
        return value.description();
      }
    }
    bool equals(const Concept& other) const override {
      auto* same = dynamic_cast<const Model*>(&other);
      return same && same->value == value;
    }
    D value;
  };

  std::shared_ptr<const Concept> impl_;
};

// Text as a quoted literal for an error's debugDescription(): quotes, backslashes and line
// breaks escaped, so the payload's ends show.
inline QString quotedForDebug(const QString& text) {
  QString quoted;
  quoted.reserve(text.size() + 2);
  quoted += u'"';
  for (const QChar c : text) {
    switch (c.unicode()) {
      case u'"':
        quoted += QStringLiteral("\\\"");
        break;
      case u'\\':
        quoted += QStringLiteral("\\\\");
        break;
      case u'\n':
        quoted += QStringLiteral("\\n");
        break;
      case u'\r':
        quoted += QStringLiteral("\\r");
        break;
      case u'\t':
        quoted += QStringLiteral("\\t");
        break;
      default:
        quoted += c;
    }
  }
  quoted += u'"';
  return quoted;
}

// A setting that cannot be used as it is (for example a service address that is not https).
struct ConfigurationError {
  QString message;

  QString description() const { return message; }
  bool operator==(const ConfigurationError&) const = default;
};

}  // namespace velto
