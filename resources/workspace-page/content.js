// Library documents: their content JSON ({"type": "doc", "content": [...]}) shown as DOM and
// read back. The editor edits documents made of paragraphs, headings (with their level), text
// in bold and italic, line breaks, and bullet and numbered lists of list items; a document with
// anything else is only shown, since saving it through this smaller editor would drop content.

const MARK_TAGS = { bold: 'strong', italic: 'em' };

function isPlainObject(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value);
}

function onlyKeys(node, allowed) {
  return Object.keys(node).every((key) => allowed.includes(key));
}

function editableMarks(marks) {
  if (marks === undefined) return true;
  if (!Array.isArray(marks)) return false;
  const seen = new Set();
  for (const mark of marks) {
    if (!isPlainObject(mark) || !onlyKeys(mark, ['type'])) return false;
    if (!(mark.type in MARK_TAGS) || seen.has(mark.type)) return false;
    seen.add(mark.type);
  }
  return true;
}

function editableInline(node) {
  if (!isPlainObject(node)) return false;
  if (node.type === 'text') {
    // A line feed inside a text would come back as a line break (hardBreak).
    return onlyKeys(node, ['type', 'text', 'marks']) && typeof node.text === 'string' &&
           node.text.length > 0 && !node.text.includes('\n') && editableMarks(node.marks);
  }
  return node.type === 'hardBreak' && onlyKeys(node, ['type']);
}

function editableInlineContent(content) {
  return content === undefined || (Array.isArray(content) && content.every(editableInline));
}

function editableBlock(node) {
  if (!isPlainObject(node)) return false;
  switch (node.type) {
    case 'paragraph':
      return onlyKeys(node, ['type', 'content']) && editableInlineContent(node.content);
    case 'heading':
      return onlyKeys(node, ['type', 'attrs', 'content']) && isPlainObject(node.attrs) &&
             onlyKeys(node.attrs, ['level']) && Number.isInteger(node.attrs.level) &&
             node.attrs.level >= 1 && node.attrs.level <= 6 &&
             editableInlineContent(node.content);
    case 'bulletList':
    case 'orderedList':
      return onlyKeys(node, ['type', 'content']) && Array.isArray(node.content) &&
             node.content.length > 0 && node.content.every(editableListItem);
    default:
      return false;
  }
}

function editableListItem(node) {
  return isPlainObject(node) && node.type === 'listItem' && onlyKeys(node, ['type', 'content']) &&
         Array.isArray(node.content) && node.content.length > 0 &&
         node.content.every(editableBlock);
}

// Whether the editor can edit the document without losing anything of it.
export function isEditable(documentJson) {
  return isPlainObject(documentJson) && documentJson.type === 'doc' &&
         onlyKeys(documentJson, ['type', 'content']) &&
         (documentJson.content === undefined ||
          (Array.isArray(documentJson.content) && documentJson.content.every(editableBlock)));
}

export const EMPTY_DOCUMENT = Object.freeze({ type: 'doc', content: [{ type: 'paragraph' }] });

// ---- Showing -------------------------------------------------------------------------------

// Links of shown documents call onLink with their address instead of navigating.
function renderText(node, onLink) {
  let element = document.createTextNode(typeof node.text === 'string' ? node.text : '');
  const marks = Array.isArray(node.marks) ? node.marks : [];
  for (let i = marks.length - 1; i >= 0; --i) {
    const mark = isPlainObject(marks[i]) ? marks[i] : {};
    let wrapper;
    switch (mark.type) {
      case 'bold': wrapper = document.createElement('strong'); break;
      case 'italic': wrapper = document.createElement('em'); break;
      case 'code': wrapper = document.createElement('code'); break;
      case 'strike': wrapper = document.createElement('s'); break;
      case 'underline': wrapper = document.createElement('u'); break;
      case 'link': {
        const href = isPlainObject(mark.attrs) && typeof mark.attrs.href === 'string'
          ? mark.attrs.href : '';
        wrapper = document.createElement('a');
        wrapper.href = '#';
        wrapper.title = href;
        wrapper.addEventListener('click', (event) => {
          event.preventDefault();
          if (href && onLink) onLink(href);
        });
        break;
      }
      default: wrapper = document.createElement('span');
    }
    wrapper.append(element);
    element = wrapper;
  }
  return element;
}

function renderInline(content, parent, onLink) {
  const nodes = Array.isArray(content) ? content : [];
  for (const node of nodes) {
    if (!isPlainObject(node)) continue;
    if (node.type === 'hardBreak') parent.append(document.createElement('br'));
    else if (node.type === 'text') parent.append(renderText(node, onLink));
    else parent.append(renderNode(node, onLink));
  }
  // An empty block, or one that ends in a line break, needs a last <br> to have a line (and
  // a place for the caret); reading drops it again.
  const last = nodes.at(-1);
  if (nodes.length === 0 || (isPlainObject(last) && last.type === 'hardBreak')) {
    parent.append(document.createElement('br'));
  }
}

function renderChildren(content, parent, onLink) {
  for (const child of Array.isArray(content) ? content : []) {
    if (isPlainObject(child)) parent.append(renderNode(child, onLink));
  }
}

const TABLE_TAGS = { table: 'table', tableRow: 'tr', tableCell: 'td', tableHeader: 'th' };

function renderNode(node, onLink) {
  switch (node.type) {
    case 'paragraph': {
      const element = document.createElement('p');
      renderInline(node.content, element, onLink);
      return element;
    }
    case 'heading': {
      const level = Number(node.attrs?.level);
      const element = document.createElement(
        `h${Number.isInteger(level) && level >= 1 && level <= 6 ? level : 2}`);
      renderInline(node.content, element, onLink);
      return element;
    }
    case 'bulletList':
    case 'orderedList': {
      const element = document.createElement(node.type === 'bulletList' ? 'ul' : 'ol');
      if (node.type === 'orderedList' && Number.isInteger(node.attrs?.start)) {
        element.start = node.attrs.start;
      }
      renderChildren(node.content, element, onLink);
      return element;
    }
    case 'listItem': {
      // A first paragraph stands in the item itself, so Enter at its end makes the next item.
      const element = document.createElement('li');
      const children = Array.isArray(node.content) ? node.content : [];
      children.forEach((child, index) => {
        if (!isPlainObject(child)) return;
        if (index === 0 && child.type === 'paragraph' && !child.attrs) {
          renderInline(child.content, element, onLink);
        } else {
          element.append(renderNode(child, onLink));
        }
      });
      return element;
    }
    case 'text':
      return renderText(node, onLink);
    case 'hardBreak':
      return document.createElement('br');
    case 'blockquote': {
      const element = document.createElement('blockquote');
      renderChildren(node.content, element, onLink);
      return element;
    }
    case 'codeBlock': {
      const element = document.createElement('pre');
      const code = document.createElement('code');
      renderInline(node.content, code, onLink);
      element.append(code);
      return element;
    }
    case 'horizontalRule':
      return document.createElement('hr');
    case 'image': {
      const element = document.createElement('span');
      element.className = 'doc-placeholder';
      const alt = typeof node.attrs?.alt === 'string' && node.attrs.alt ? `: ${node.attrs.alt}` : '';
      element.textContent = `[Image${alt}]`;
      return element;
    }
    default: {
      const tag = TABLE_TAGS[node.type];
      if (tag === 'table') {
        const table = document.createElement('table');
        const body = document.createElement('tbody');
        renderChildren(node.content, body, onLink);
        table.append(body);
        return table;
      }
      const element = document.createElement(tag ?? 'div');
      if (typeof node.text === 'string') element.append(document.createTextNode(node.text));
      renderChildren(node.content, element, onLink);
      return element;
    }
  }
}

// Fills `root` with the document's content.
export function renderDocument(documentJson, root, { onLink } = {}) {
  root.replaceChildren();
  const blocks = isPlainObject(documentJson) && Array.isArray(documentJson.content)
    ? documentJson.content : [];
  renderChildren(blocks, root, onLink);
  if (!root.firstChild) root.append(renderNode({ type: 'paragraph' }, onLink));
}

// ---- Reading back --------------------------------------------------------------------------

const BLOCK_TAGS = new Set(['P', 'DIV', 'H1', 'H2', 'H3', 'H4', 'H5', 'H6', 'UL', 'OL', 'LI',
                            'BLOCKQUOTE', 'PRE', 'TABLE', 'TBODY', 'TR', 'TD', 'TH', 'HR',
                            'SECTION', 'ARTICLE', 'HEADER', 'FOOTER']);

function isBlock(node) {
  return node.nodeType === Node.ELEMENT_NODE && BLOCK_TAGS.has(node.tagName);
}

// The marks in force inside `element`, given those outside it, in nesting order.
function marksInside(element, outer) {
  let marks = [...outer];
  const add = (type) => { if (!marks.includes(type)) marks.push(type); };
  const remove = (type) => { marks = marks.filter((mark) => mark !== type); };
  const tag = element.tagName;
  if (tag === 'STRONG' || tag === 'B') add('bold');
  if (tag === 'EM' || tag === 'I') add('italic');
  const weight = element.style?.fontWeight;
  if (weight === 'bold' || weight === 'bolder' || Number(weight) >= 600) add('bold');
  else if (weight === 'normal' || (weight && Number(weight) < 600)) remove('bold');
  const style = element.style?.fontStyle;
  if (style === 'italic' || style === 'oblique') add('italic');
  else if (style === 'normal') remove('italic');
  return marks;
}

function collectInline(node, marks, out) {
  if (node.nodeType === Node.TEXT_NODE) {
    // The editor keeps white space as typed, so the browser writes a line break (Shift+Enter)
    // as a line feed in the text.
    node.data.split('\n').forEach((line, index) => {
      if (index > 0) out.push({ hardBreak: true });
      if (line) out.push({ text: line, marks });
    });
  } else if (node.nodeType === Node.ELEMENT_NODE) {
    if (node.tagName === 'BR') {
      out.push({ hardBreak: true });
    } else if (isBlock(node)) {
      // A block inside inline content (left by editing): its text continues on a new line.
      if (out.length) out.push({ hardBreak: true });
      for (const child of node.childNodes) collectInline(child, marks, out);
    } else {
      const inner = marksInside(node, marks);
      for (const child of node.childNodes) collectInline(child, inner, out);
    }
  }
}

function sameMarks(a, b) {
  return a.length === b.length && a.every((mark) => b.includes(mark));
}

// Inline nodes of a run of DOM nodes: adjacent texts with the same marks joined, the last <br>
// (the line's placeholder) dropped.
function inlineContent(domNodes) {
  const pieces = [];
  for (const node of domNodes) collectInline(node, [], pieces);
  if (pieces.at(-1)?.hardBreak) pieces.pop();
  const content = [];
  for (const piece of pieces) {
    if (piece.hardBreak) {
      content.push({ type: 'hardBreak' });
      continue;
    }
    const last = content.at(-1);
    if (last?.type === 'text' && sameMarks(last.marks ?? [], piece.marks)) {
      last.text += piece.text;
    } else {
      const text = { type: 'text', text: piece.text };
      if (piece.marks.length) text.marks = piece.marks.map((type) => ({ type }));
      content.push(text);
    }
  }
  return content;
}

function paragraphOf(domNodes) {
  const content = inlineContent(domNodes);
  return content.length ? { type: 'paragraph', content } : { type: 'paragraph' };
}

function listOf(element) {
  const items = [];
  let loose = [];
  const flushLoose = () => {
    if (!loose.length) return;
    const hasContent = loose.some((node) => node.nodeType !== Node.TEXT_NODE || node.data.trim());
    if (hasContent) items.push({ type: 'listItem', content: [paragraphOf(loose)] });
    loose = [];
  };
  for (const child of element.childNodes) {
    if (child.nodeType === Node.ELEMENT_NODE && child.tagName === 'LI') {
      flushLoose();
      const content = readBlocks(child.childNodes);
      items.push({ type: 'listItem', content: content.length ? content : [{ type: 'paragraph' }] });
    } else if (child.nodeType === Node.ELEMENT_NODE && (child.tagName === 'UL' || child.tagName === 'OL')) {
      // A list nested straight in a list (indenting does that): it belongs to the item before.
      flushLoose();
      const nested = listOf(child);
      if (!nested) continue;
      if (items.length) items.at(-1).content.push(nested);
      else items.push({ type: 'listItem', content: [{ type: 'paragraph' }, nested] });
    } else {
      loose.push(child);
    }
  }
  flushLoose();
  if (!items.length) return null;
  return { type: element.tagName === 'OL' ? 'orderedList' : 'bulletList', content: items };
}

function readBlocks(domNodes) {
  const blocks = [];
  let run = [];
  const flushRun = () => {
    if (run.some((node) => node.nodeType === Node.ELEMENT_NODE || node.data)) {
      blocks.push(paragraphOf(run));
    }
    run = [];
  };
  for (const node of domNodes) {
    if (!isBlock(node)) {
      run.push(node);
      continue;
    }
    flushRun();
    const tag = node.tagName;
    if (/^H[1-6]$/.test(tag)) {
      const heading = { type: 'heading', attrs: { level: Number(tag[1]) } };
      const content = inlineContent(node.childNodes);
      if (content.length) heading.content = content;
      blocks.push(heading);
    } else if (tag === 'UL' || tag === 'OL') {
      const list = listOf(node);
      if (list) blocks.push(list);
    } else if (tag === 'P' && ![...node.childNodes].some(isBlock)) {
      blocks.push(paragraphOf(node.childNodes));
    } else if (tag === 'HR') {
      continue;
    } else {
      const inner = readBlocks(node.childNodes);
      blocks.push(...(inner.length ? inner : [{ type: 'paragraph' }]));
    }
  }
  flushRun();
  return blocks;
}

// The document JSON of what `root` shows.
export function readDocument(root) {
  const content = readBlocks(root.childNodes);
  return { type: 'doc', content: content.length ? content : [{ type: 'paragraph' }] };
}

// Deep equality of two JSON values; key order does not count.
export function sameJson(a, b) {
  if (a === b) return true;
  if (Array.isArray(a)) {
    return Array.isArray(b) && a.length === b.length && a.every((item, i) => sameJson(item, b[i]));
  }
  if (isPlainObject(a) && isPlainObject(b)) {
    const keys = Object.keys(a);
    return keys.length === Object.keys(b).length &&
           keys.every((key) => Object.hasOwn(b, key) && sameJson(a[key], b[key]));
  }
  return false;
}

// The text of an editable document, a line per paragraph, heading or list item, for the user to
// copy when it could not be saved.
export function documentText(documentJson) {
  const lines = [];
  const inline = (content) => (Array.isArray(content) ? content : [])
    .map((node) => (node?.type === 'hardBreak' ? '\n' : String(node?.text ?? ''))).join('');
  const blocks = (content, prefix) => {
    for (const node of Array.isArray(content) ? content : []) {
      if (node?.type === 'bulletList' || node?.type === 'orderedList') {
        node.content?.forEach?.((item, index) =>
          blocks(item?.content, `${prefix}${node.type === 'bulletList' ? '•' : `${index + 1}.`} `));
      } else {
        lines.push(prefix + inline(node?.content));
        prefix = prefix.replace(/\S+ $/, (marker) => ' '.repeat(marker.length));
      }
    }
  };
  blocks(documentJson?.content, '');
  return lines.join('\n');
}
