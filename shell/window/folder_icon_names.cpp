/*
 * Six fixed lists of folder names, each looked up in the tree's icon table after
 * NormalizeFolderName trims and lower-cases it. Case variants such as "Postvak IN" and "Postvak
 * in" therefore collapse to one key. Each list is built once on its first call, and its views
 * point at string literals, so the returned references stay valid for the whole run. IconTable
 * adds the lists in the order root, inbox, sent, deleted, drafts, junk, and a name already added
 * keeps its first icon.
 */
#include "shell/window/folder_icon_names.h"

namespace folder_icons {

// Names of mailbox roots and top-level containers in several languages; they map to the plain
// icon, and because they are added first, a root name found in a later list still shows plain.
const std::vector<std::wstring_view>& RootNames() {
  static const std::vector<std::wstring_view> names = {
      L"IPM_SUBTREE", L"NON_IPM_SUBTREE", L"Top of Personal Folders",
      L"Top of Outlook data file", L"Personal Folders", L"Outlook Data File", L"Root - Mailbox",
      L"Root - Public", L"Root - Public Folders", L"Root", L"Mailbox", L"Public Folders",
      L"Корень", L"Корень - Общие", L"Корень - Почтовый ящик", L"Личные папки",
      L"Файл данных Outlook", L"Общие папки", L"Почтовый ящик", L"Persönliche Ordner",
      L"Öffentliche Ordner", L"Dossiers personnels", L"Dossiers publics",
      L"Carpetas personales", L"Carpetas públicas", L"Cartelle personali",
      L"Cartelle pubbliche", L"Pastas particulares", L"Pastas públicas", L"Persoonlijke mappen",
      L"Openbare mappen", L"Foldery osobiste", L"Foldery publiczne", L"Kişisel Klasörler",
      L"Ortak Klasörler",
  };
  return names;
}

// Inbox names, including short forms such as "Entrada" and "Gelen", matched only as whole names
// after trimming and lower-casing.
const std::vector<std::wstring_view>& InboxNames() {
  static const std::vector<std::wstring_view> names = {
      L"Inbox", L"In Box", L"Incoming", L"Входящие", L"Папка входящих", L"Вхідні",
      L"Posteingang", L"Eingang", L"Postvak IN", L"Postvak in", L"Boîte de réception",
      L"Réception", L"Bandeja de entrada", L"Entrada", L"Recibidos", L"Posta in arrivo",
      L"In arrivo", L"Caixa de entrada", L"Skrzynka odbiorcza", L"Odebrane", L"Gelen Kutusu",
      L"Gelen", L"Inkorgen", L"Inkorg", L"Beérkezett üzenetek", L"Bejövő üzenetek",
      L"Mesaje primite", L"Primite", L"收件箱", L"收件匣", L"علبة الوارد", L"البريد الوارد",
      L"صندوق ورودی",
  };
  return names;
}

// Sent-items names; outbox names such as "Outbox", "Postausgang", "Bandeja de salida" and "Giden
// Kutusu" are listed here too, so outbox folders get the sent icon.
const std::vector<std::wstring_view>& SentNames() {
  static const std::vector<std::wstring_view> names = {
      L"Sent Items", L"Sent", L"Sent Mail", L"Sent Messages", L"Outbox", L"Отправленные",
      L"Отправленные элементы", L"Исходящие", L"Надіслані", L"Надіслані елементи", L"Вихідні",
      L"Gesendete Elemente", L"Gesendete Objekte", L"Gesendet", L"Postausgang",
      L"Verzonden items", L"Verzonden", L"Postvak UIT", L"Postvak uit", L"Éléments envoyés",
      L"Messages envoyés", L"Envoyés", L"Boîte d'envoi", L"Elementos enviados", L"Enviados",
      L"Correo enviado", L"Bandeja de salida", L"Posta inviata", L"Elementi inviati",
      L"Inviati", L"Posta in uscita", L"Itens enviados", L"Correio enviado", L"Caixa de saída",
      L"Elementy wysłane", L"Wysłane", L"Skrzynka nadawcza", L"Gönderilmiş Öğeler",
      L"Gönderilenler", L"Giden Kutusu", L"Skickat", L"Skickade objekt", L"Utkorgen", L"Utkorg",
      L"Elküldött elemek", L"Elküldöttek", L"Postázandó üzenetek", L"Elemente trimise",
      L"Mesaje trimise", L"Trimise", L"已发送邮件", L"已发送", L"发件箱", L"العناصر المرسلة",
      L"البريد المرسل", L"علبة الصادر", L"ارسال شده", L"صندوق خروجی",
  };
  return names;
}

// Deleted-items names, together with trash and recycle-bin names; the Persian entry keeps its
// U+200C inside the name, and since trimming only touches the ends, it matches only a folder name
// written with that same character.
const std::vector<std::wstring_view>& DeletedNames() {
  static const std::vector<std::wstring_view> names = {
      L"Deleted Items", L"Deleted Messages", L"Deleted", L"Trash", L"Bin", L"Recycle Bin",
      L"Удаленные", L"Удалённые", L"Удаленные элементы", L"Удалённые элементы", L"Корзина",
      L"Видалені", L"Видалені елементи", L"Кошик", L"Gelöschte Elemente", L"Gelöschte Objekte",
      L"Gelöscht", L"Papierkorb", L"Verwijderde items", L"Verwijderd", L"Prullenbak",
      L"Éléments supprimés", L"Messages supprimés", L"Supprimés", L"Corbeille",
      L"Elementos eliminados", L"Eliminados", L"Papelera", L"Posta eliminata",
      L"Elementi eliminati", L"Eliminati", L"Cestino", L"Itens excluídos", L"Itens eliminados",
      L"Excluídos", L"Lixeira", L"Lixo", L"Elementy usunięte", L"Usunięte", L"Kosz",
      L"Silinmiş Öğeler", L"Silinenler", L"Çöp Kutusu", L"Borttaget", L"Borttagna objekt",
      L"Papperskorgen", L"Papperskorg", L"Törölt elemek", L"Töröltek", L"Kuka",
      L"Elemente șterse", L"Mesaje șterse", L"Șterse", L"Coș de gunoi", L"已删除邮件", L"已删除",
      L"垃圾桶", L"回收站", L"العناصر المحذوفة", L"المحذوفات", L"المهملات", L"حذف شده",
      L"زباله\u200Cدان",
  };
  return names;
}

// Draft names in both singular and plural forms, such as "Draft" and "Drafts" or "Entwurf" and
// "Entwürfe".
const std::vector<std::wstring_view>& DraftNames() {
  static const std::vector<std::wstring_view> names = {
      L"Drafts", L"Draft", L"Черновики", L"Черновик", L"Чернетки", L"Entwürfe", L"Entwurf",
      L"Concepten", L"Concept", L"Brouillons", L"Brouillon", L"Borradores", L"Borrador",
      L"Bozze", L"Bozza", L"Rascunhos", L"Rascunho", L"Wersje robocze", L"Kopie robocze",
      L"Szkice", L"Taslaklar", L"Taslak", L"Utkast", L"Piszkozatok", L"Piszkozat", L"Ciorne",
      L"Schițe", L"草稿", L"草稿箱", L"المسودات", L"مسودات", L"پیش\u200Cنویس\u200Cها",
      L"پیش\u200Cنویس",
  };
  return names;
}

// Junk and spam names, with spelling variants such as "Junk E-mail", "Junk Email" and
// "Wiadomosci-smieci" listed side by side, because only case and edge white space are normalised
// away.
const std::vector<std::wstring_view>& JunkNames() {
  static const std::vector<std::wstring_view> names = {
      L"Junk E-mail", L"Junk Email", L"Junk E-Mail", L"Junk Mail", L"Junk", L"Spam",
      L"Bulk Mail", L"Bulk", L"Нежелательная почта", L"Спам", L"Небажана пошта", L"Junk-E-Mail",
      L"Junk-Email", L"Werbung", L"Ongewenste e-mail", L"Ongewenste E-mail", L"Ongewenst",
      L"Courrier indésirable", L"Indésirables", L"Pourriel", L"Correo no deseado",
      L"Correo electrónico no deseado", L"No deseado", L"Posta indesiderata", L"Indesiderata",
      L"Lixo eletrônico", L"Lixo eletrónico", L"Correio electrónico não solicitado",
      L"Wiadomości-śmieci", L"Wiadomosci-smieci", L"Niechciane", L"Gereksiz E-posta",
      L"İstenmeyen E-posta", L"İstenmeyen", L"Skräppost", L"Levélszemét", L"Mesaje nedorite",
      L"Nedorite", L"垃圾邮件", L"البريد غير الهام", L"بريد غير مرغوب", L"هرزنامه",
  };
  return names;
}

}  // namespace folder_icons
