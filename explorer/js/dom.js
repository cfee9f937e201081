// Making and changing the page's nodes: elements and SVG shapes from a tag,
// attributes and children, and changes made only where something differs,
// since most of a view stays the same from one step to the next.

export const $ = (id) => document.getElementById(id);

export function h(tag, attributes = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) {
    if (name === "class") {
      node.className = value;
    } else if (value !== undefined && value !== false) {
      node.setAttribute(name, value === true ? "" : value);
    }
  }
  node.append(...children.flat());
  return node;
}

const SVG = "http://www.w3.org/2000/svg";

export function svg(tag, attributes = {}, ...children) {
  const node = document.createElementNS(SVG, tag);
  for (const [name, value] of Object.entries(attributes)) {
    node.setAttribute(name, value);
  }
  node.append(...children.flat());
  return node;
}

// parent's first count children, made by make where there are too few and
// the rest taken out.
export function childrenOf(parent, count, make) {
  while (parent.children.length < count) {
    parent.append(make());
  }
  while (parent.children.length > count) {
    parent.lastElementChild.remove();
  }
  return [...parent.children];
}

export function setText(node, text) {
  if (node.firstChild === null) {
    node.textContent = text;
  } else if (node.firstChild.data !== text) {
    node.firstChild.data = text;
  }
}

// The same for a text node.
export function setData(node, text) {
  if (node.data !== text) {
    node.data = text;
  }
}

export function setAttribute(node, name, value) {
  if (node.getAttribute(name) !== value) {
    node.setAttribute(name, value);
  }
}

export function setClass(node, cls) {
  if (node.className !== cls) {
    node.className = cls;
  }
}

export function setTitle(node, title) {
  if (node.title !== title) {
    node.title = title;
  }
}
